#pragma once
// The landscape of a genome's one-step mutants, from the table `tavo analyze mutants --csv`
// writes: genes down, values across, each value's cell coloured by its s (beneficial, neutral
// within its interval, deleterious, in two steps each), with the genome's own values, the
// mutants that were never measured and those never born as themselves told apart, and a legend.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "plotter/graphics/font.h"
#include "plotter/graphics/framebuffer.h"
#include "plotter/plottexts.h"

namespace tavo {

// What a cell of the landscape shows.
enum class LandscapeClass {
  none,        // no mutant of that value in the table
  own,         // the genome's own value
  unmeasured,  // no interval for s: lost before the window ended, or too few replicates
  muchBetter,  // s's interval above 0, s at least `strongS`
  better,      // s's interval above 0
  neutral,     // s's interval holds 0
  worse,       // s's interval below 0
  muchWorse,   // s's interval below 0, s at most -`strongS`
};

inline constexpr double strongS = 0.01;      // per cycle: a share of 10 % moves in about 25 cycles
inline constexpr int landscapeValues = 101;  // values 0 to 100 across

struct LandscapeCell {
  LandscapeClass kind = LandscapeClass::none;
  bool unreachable = false;  // never born as itself (its `reachable` is not "yes")
};

struct Landscape {
  std::string genome;  // 40 hex digits, from the control row
  // Gene 1 to 20 (at 0 to 19), value 0 to 100.
  std::array<std::array<LandscapeCell, landscapeValues>, 20> cells{};
};

// The table's rows as a landscape; the reason why not when it is no table of one-step mutants.
struct LandscapeRead {
  std::optional<Landscape> landscape;
  std::string reason;
};
LandscapeRead landscapeOfTable(const std::string& csv);

// Reads the file (Failure on a file that cannot be read).
LandscapeRead readLandscape(const std::string& path);

LandscapeClass classOfS(double s, double low, double high);

// A table that is no scan of one-step mutants, and why.
struct NotAMutantTable {
  std::string file;
  std::string reason;
};

// The landscape of the table in `path` (NotAMutantTable, or Failure when it cannot be read).
Landscape landscapeFile(const std::string& path);
void drawLandscapeFile(Framebuffer& frame, const Font& font, const std::string& path);

// The picture on the 640 x 350 screen.
void drawLandscape(Framebuffer& frame, const Font& font, const Landscape& landscape);
// Its texts (title, gene and value labels, legend), which a picture in the terminal writes as
// text.
std::vector<PlotText> landscapeTexts(const Landscape& landscape);

// The colour of each class, as the legend shows it.
int landscapeColour(LandscapeClass kind);

// Where the cell of gene g (1 to 20) and value v (0 to 100) lies: its top left pixel.
inline constexpr int landscapeLeft = 4 * cellWidth;
inline constexpr int landscapeCellWidth = 6;
inline constexpr int landscapeTop = cellHeight;  // below the title row
inline constexpr int cellLeftOf(int value) { return landscapeLeft + value * landscapeCellWidth; }
inline constexpr int cellTopOf(int gene) { return landscapeTop + (gene - 1) * cellHeight; }

}  // namespace tavo
