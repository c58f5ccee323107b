#pragma once
// One cycle of the world, free of screen, keyboard and files: every position's turn, the
// commit of the next generation, the new terrain, and the count of what lives.

#include <cstdint>
#include <optional>

#include "shared/statisticsrecord.h"
#include "simulator/core/world.h"

namespace tavo {

enum class Census { skip, take };

// What a cycle did. The statistics record is there when the census was asked for.
struct CycleReport {
  double cycleNumber = 0;  // the number of the cycle that starts next
  std::int32_t individuals = 0;
  std::optional<StatisticsRecord> statistics;
};

// Runs the cycle numbered world.cycleNumber; afterwards the world is the next cycle's. A world
// at the largest cycle number runs no cycle: Failure(overflow), the world left as it was.
CycleReport advanceCycle(World& world, Census census);
// Copies the record of every position of the next generation into the current one.
void commitGeneration(World& world);
// The census of the world as it stands: the record the log gets (also recounts speciesCount).
StatisticsRecord takeStatistics(World& world);

}  // namespace tavo
