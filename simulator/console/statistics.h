#pragma once
// The statistics switch and the simulator's error report.

#include <string>
#include <string_view>
#include <vector>

#include "simulator/simulator.h"

namespace tavo {

void toggleStatistics(Simulator& sim);  // S
// Does nothing while statistics are off; else writes its progress text on row 25 and appends
// the census of the world as one 12-line record to the log.
void TakeCensus(Simulator& sim);

// Clears the screen in 7 on 0 and writes the numbered message, the line that names the rescue
// file (when there is one), and an empty line; the caller then ends the program with status 1
// (the files close as the world goes).
void reportFailure(TextScreen& screen, int code, std::string_view rescueLine = {});
// The text of the report's first line ("En feil oppstod i programmet. Feilkode: 53 ").
std::string failureReportLine(int code);
// The report's lines as they stay on the normal screen after the program, the closing empty
// line included.
std::vector<std::string> failureReportLines(int code, std::string_view rescueLine = {});

}  // namespace tavo
