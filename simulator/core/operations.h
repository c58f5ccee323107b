#pragma once
// What changes a world between cycles, one operation for each change, called alike by the
// operator's console, batch runs and tests. Between cycles both generations hold the same
// records, and every operation keeps it so; the lineage, when one is kept, follows.

#include <cstdint>
#include <string>

#include "shared/basictypes.h"
#include "simulator/core/world.h"

namespace tavo {

// The cell at `position` from now on, in both generations (the empty record removes the cell
// that stood there).
void placeCell(World& world, int position, const GeneRecord& genes);

// The terrain in force from the next cycle on, as it is: its length and characters are not
// checked (a character that is no digit is terrain 0, a position beyond its end too).
void setTerrain(World& world, std::string map);

void setMutationFrequency(World& world, std::int16_t frequency);

}  // namespace tavo
