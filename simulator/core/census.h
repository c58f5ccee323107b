#pragma once
// The census of species and terrain: what a statistics record counts.

#include <cstdint>

#include "simulator/core/world.h"

namespace tavo {

// The number of positions 1 to 1840 whose terrain value is k.
float CountTerrainClass(const World& world, int k);
// The number of distinct non-empty records of the current generation; stored as speciesCount.
// Counted from the tally the commit keeps; the records are compared afresh only when something
// else wrote the current generation since.
std::int16_t CountSpecies(World& world);

// Builds the species tally anew from the current generation.
void refreshSpecies(World& world);

}  // namespace tavo
