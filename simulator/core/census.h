#pragma once
// The census of species and terrain: what a statistics record counts.

#include <array>
#include <cstdint>

#include "shared/statisticsrecord.h"

#include "simulator/core/world.h"

namespace tavo {

// The number of the world's positions whose terrain value is k, index k for each class k: class
// 0 takes the digit 0, every other character and every position past the end of a shorter map.
std::array<float, terrainClasses> terrainCounts(const World& world);
// The number of distinct non-empty records of the current generation; stored as speciesCount.
// Counted from the tally the commit keeps; the records are compared afresh only when something
// else wrote the current generation since.
// Asking also keeps the tally through the next commit, for whoever asks after every cycle.
std::int32_t CountSpecies(World& world);
// The same count for one sampled cycle: the tally lapses at the next commit unless that
// cycle's census is taken too.
std::int32_t countSpeciesOnce(World& world);

// Builds the species tally anew from the current generation.
void refreshSpecies(World& world);

}  // namespace tavo
