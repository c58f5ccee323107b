#pragma once
// The statistics switch and the simulator's error report.

#include "simulator/simulator.h"

namespace tavo {

void toggleStatistics(Simulator& sim);  // S
// Clears the screen in 7 on 0 and writes the numbered message; the caller then ends the
// program with status 1 (the files close as the world goes).
void reportFailure(TextScreen& screen, int code);
// The text of the report's first line ("En feil oppstod i programmet. Feilkode: 53 ").
std::string failureReportLine(int code);

}  // namespace tavo
