#pragma once
// The statistics switch (S) and the census record it appends to the log after every cycle.

#include "simulator/simulator.h"

namespace tavo {

void toggleStatistics(Simulator& sim);  // S
// Does nothing while statistics are off; else writes its progress text on row 25 and appends
// the census of the world as one 12-line record to the log.
void TakeCensus(Simulator& sim);

}  // namespace tavo
