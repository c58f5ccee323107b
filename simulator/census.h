#pragma once
// The census of species and terrain, and the statistics record it appends to the log.

#include <cstdint>
#include <string>

#include "simulator/simulator.h"

namespace tavo {

// Does nothing while statistics are off; else writes its progress text and the 12-line record.
void TakeCensus(Simulator& sim);
// The number of positions 1 to 1840 whose terrain value is k.
float CountTerrainClass(const World& world, int k);
// The number of distinct non-empty records of the current generation; stored as speciesCount.
std::int16_t CountSpecies(World& world);

// One line of the statistics log: the number text and CR LF (" 12 \r\n").
std::string statisticsLine(double value);

}  // namespace tavo
