#pragma once
// The statistics switch (S) and the census record it appends to the log after every cycle.

#include "shared/statisticsrecord.h"
#include "simulator/simulator.h"

namespace tavo {

void toggleStatistics(Simulator& sim);  // S
// Writes the census's progress text on row 25 and appends `record` to the log as its 12 lines.
void logCensus(Simulator& sim, const StatisticsRecord& record);
// Does nothing while statistics are off; else logs the census of the world as it stands.
void TakeCensus(Simulator& sim);

}  // namespace tavo
