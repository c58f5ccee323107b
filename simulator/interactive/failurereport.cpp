/*
 * Builds the numbered error text once and gives it out either drawn on a cleared screen or as a
 * list of lines.
 */
#include "simulator/interactive/failurereport.h"

#include "shared/numbers.h"

namespace tavo {

std::string failureReportLine(int code) {
  // numberText brings the blanks around the number, so the literal ends at the colon.
  return "En feil oppstod i programmet. Feilkode:" + numberText(code);
}

void reportFailure(TextScreen& screen, int code, std::string_view rescueLine) {
  screen.setColours(7, 0);
  screen.clear();
  screen.write(failureReportLine(code));
  screen.lineEnd();
  if (!rescueLine.empty()) {
    screen.write(rescueLine);
    screen.lineEnd();
  }
  screen.lineEnd();
}

std::vector<std::string> failureReportLines(int code, std::string_view rescueLine) {
  std::vector<std::string> lines = {failureReportLine(code)};
  if (!rescueLine.empty()) lines.emplace_back(rescueLine);
  lines.emplace_back();
  return lines;
}

}  // namespace tavo
