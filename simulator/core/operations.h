#pragma once
// What changes a world between cycles, one operation for each change, called alike by the
// operator's console, batch runs and tests. Between cycles both generations hold the same
// records, and every operation keeps it so; the lineage, when one is kept, follows.

#include <cstdint>
#include <string>

#include "shared/basictypes.h"
#include "simulator/core/statusimage.h"
#include "simulator/core/world.h"

namespace tavo {

// The cell at `position` from now on, in both generations (the empty record removes the cell
// that stood there).
void placeCell(World& world, int position, const GeneRecord& genes);

// The terrain in force from the next cycle on, as it is: its length and characters are not
// checked (a character that is no digit is terrain 0, a position beyond its end too).
void setTerrain(World& world, std::string map);

void setMutationFrequency(World& world, std::int16_t frequency);

// Every cell removed, each as a placed empty record removes it (it leaves its taxon); the
// terrain, energies, cycle number and mutation frequency stay.
void clearWorld(World& world);

// Where a run's draws come from once a saved world is applied.
enum class DrawsAfterLoad {
  asBefore,        // the run's own draws go on: the clock's, or its seeded generator's
  savedGenerator,  // the file's generator resumes the run it was saved from
  givenSeed,       // PCG32 from the seed the run was given
  clockSeed,       // PCG32 from a seed taken from the clock, which the run shows
};
// Who loads: the operator's H, or a batch run's --load (and the Python module's load).
enum class Loader { console, batch };
// The rule for every front end: the console keeps to the run's own draws unless the run is
// seeded and the file has a generator; a batch run takes its seed, else the file's generator,
// else a seed from the clock.
DrawsAfterLoad drawsAfterLoad(Loader loader, bool seedGiven, bool fileHasGenerator);

// The saved world in place of the world's own, its draws as the console's rule says (a run
// with a seed of its own counts as given one).
void applySavedWorld(World& world, const SavedWorld& saved);

}  // namespace tavo
