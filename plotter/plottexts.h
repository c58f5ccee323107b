#pragma once
// The texts of the plot, each in the forms it can take: the first is the one the 80 x 25 screen
// shows, the others shorter ones (or fewer texts) for a picture in a terminal too small for it,
// so that a text is shortened, never cut inside a word.

#include <string>
#include <vector>

#include "plotter/options.h"

namespace tavo {

struct LogExtent;

// A run of text in one colour, on a black background.
struct TextPiece {
  std::string text;  // code page 865
  int colour = 15;
};

using TextForm = std::vector<TextPiece>;

struct PlotText {
  int row = 1;  // on the 80 x 25 grid, from 1
  int column = 1;
  std::vector<TextForm> forms;  // longest first; a text too small for all of them is left out
};

// The legend (row 1), the ranges (row 3) and the axis titles (row 24) of a plot whose
// horizontal axis runs from `horizontalMinimum` to `horizontalMaximum` and whose vertical axis
// reaches `verticalTop`.
std::vector<PlotText> plotTexts(double horizontalMinimum, double horizontalMaximum,
                                double verticalTop);

// The horizontal range the legend shows: 0 to the record count, or the cycles a fitted axis
// spans.
struct HorizontalRange {
  double minimum = 0;
  double maximum = 0;
};
HorizontalRange horizontalRange(const LogExtent& extent, HorizontalAxis axis);

// The characters a form takes, its last blanks left out.
int formLength(const TextForm& form);

// The longest form that takes at most `columns` characters; none when none does.
const TextForm* formThatFits(const PlotText& text, int columns);

}  // namespace tavo
