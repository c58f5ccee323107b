#pragma once
// Rows 24 and 25, below the map: the cycle's status line, the progress texts, the pace field,
// the console's menu lines and the gene values it shows. Everything the interactive program
// writes there is written here.

#include <optional>
#include <string>
#include <string_view>

#include "shared/basictypes.h"
#include "shared/console/textscreen.h"

namespace tavo {

inline constexpr int statusRow = classicRows + 1;
inline constexpr int progressRow = classicRows + 2;

// "Syklus nr." with the cycle number and "Antall individer:" with the count on row 24, then
// "Arter:" with the species count when there is one (the log is on), in 15 on 0.
void writeCycleStatusLine(TextScreen& screen, double cycleNumber, int individuals,
                          std::optional<int> species);
// A progress text ("Status: ...") from column 1 of row 25, in 15 on 0.
void writeProgress(TextScreen& screen, std::string_view text);
// `text` right-aligned in the pace field at the end of row 25, in 15 on 0; blanks for "".
void writePaceField(TextScreen& screen, const std::string& text);

// 80 blanks on rows 24 and 25 in 15 on 0.
void blankBottomRows(TextScreen& screen);
// Writes the row 24 menu line and the full (or short) row 25 line.
enum class MenuForm { full, withoutStatistics };
void writeMenuLines(TextScreen& screen, MenuForm form);
// The 20 gene values from column 1 of row 24, a value that would pass column 80 on row 25, in
// the colours in force.
void writeGeneValues(TextScreen& screen, const GeneRecord& genes);

}  // namespace tavo
