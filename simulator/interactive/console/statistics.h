#pragma once
// The statistics switch (S) and the census record it appends to the log after every cycle.

#include <optional>

#include "shared/statisticsrecord.h"
#include "simulator/interactive/console/operatoraction.h"
#include "simulator/interactive/simulator.h"

namespace tavo {

// S: switching the log off, or the dialogue for the log to switch on (nothing when the
// operator keeps an existing log out).
std::optional<OperatorAction> askStatistics(Simulator& sim);
// Writes the census's progress text on row 25 and appends `record` to the log as its 12 lines.
void logCensus(Simulator& sim, const StatisticsRecord& record);
// The abundance rows of the cycle just logged, when the run writes them (--abundance).
void logAbundance(Simulator& sim);
// Does nothing while statistics are off; else logs the census of the world as it stands.
void TakeCensus(Simulator& sim);

}  // namespace tavo
