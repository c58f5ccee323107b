#pragma once
// The simulator's error report: what the screen shows when a failure ends the program, and the
// lines that stay on the terminal after it.

#include <string>
#include <string_view>
#include <vector>

#include "shared/console/textscreen.h"

namespace tavo {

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
