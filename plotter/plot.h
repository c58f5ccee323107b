#pragma once
// The plot of a statistics log: the legend, the ranges, the axes and a two-pixel dash per value
// of every plotted record, drawn through drawing-command strings on the graphics screen.
//
// The plot area is x 10 to 630, y 50 to 300; a value v lies at y = 300 - floor(v / scale) and
// the dashes of a record at x = 10 + its cycle number, so the plot shows cycles 0 to 620 and
// values 0 to 2007. Only every (ThinningFactor + 1)th record is drawn.
//
// Fitted to the log, the plot spans the smallest to the largest cycle number of its whole
// records instead: a record of cycle c lies at x = 10 + floor((c - min) * 620 / (max - min)),
// at x = 10 when they are equal, and every record is drawn, a later one over an earlier one.
// Only records whose cycle number is a whole number below 2^53 in size can be placed so (a
// double counts every whole number exactly up to there); the others are left out.

#include <cstdint>
#include <functional>
#include <string>

#include <vector>

#include "plotter/options.h"
#include "plotter/recordreader.h"
#include "plotter/statlog.h"

namespace tavo {

class Font;
class Framebuffer;

inline constexpr std::int16_t verticalMinimum = 0;
inline constexpr std::int16_t verticalMaximum = 2100;

// 1, or the range divided by 250 to the nearest integer (halves to even) when it exceeds 250.
std::int64_t verticalScale(double minimum, double maximum);

// 1, or the range divided by 620 to the nearest integer (halves to even) when it exceeds 620:
// the number of records passed over after each plotted one.
std::int64_t thinningFactor(double minimum, double maximum);

// The command string of one dash's start: the curve's prefix, then x and y.
std::string dashCommand(const std::string& prefix, double x, double y);

// How the plot reaches the screen it is drawn on.
struct PlotDisplay {
  // Asked between the steps of the plot (each line read, each text, each command string);
  // true once F1 has been pressed. A window also shows the picture drawn so far here.
  std::function<bool()> f1Pressed = [] { return false; };
};

enum class PlotEnd { finished, interrupted };

// Where every `spacing`th whole record starts (records 0, spacing, 2 x spacing, ...), found
// by the first pass: the second pass goes from one drawn record to the next through it,
// instead of reading all the records in between. At most a few thousand places, however long
// the log.
// It is used only for the file as the first pass left it: a log written to since then is
// read record after record.
struct RecordIndex {
  std::uint64_t spacing = 1;
  std::vector<LogPosition> starts;
  FileState file;
};

// What the first pass learns of a log.
struct LogExtent {
  std::uint64_t records = 0;  // whole records
  // Read only for a fitted axis: the range of the records it places, and how many whole
  // records it cannot place.
  double minimumCycle = 0;
  double maximumCycle = 0;
  std::uint64_t leftOut = 0;
  // The largest count (individuals, a terrain's positions, species) of the records it places.
  double largestCount = 0;
  RecordIndex index;  // for the axis at the cycle numbers; may be empty
};

// The first pass: counts the whole records and, for a fitted axis, reads their cycle numbers
// and counts.
LogExtent measureLog(const std::string& path, HorizontalAxis axis);

// The top of the vertical axis: verticalMaximum, or, on a fitted axis whose largest count
// passes it (a world larger than the classic one), that count rounded up to a hundred.
double verticalTop(const LogExtent& extent);

// Whether a fitted axis can place a record of this cycle number.
bool placeableWhenFitted(double cycle);

// The column of a record's dashes on a fitted axis.
std::int64_t fittedColumn(double cycle, double minimumCycle, double maximumCycle);

// Draws the plot of the log at `path` with the extent its first pass found.
PlotEnd drawPlot(Framebuffer& frame, const Font& font, const std::string& path,
                 const LogExtent& extent, HorizontalAxis axis, const PlotDisplay& display);

// Draws the plot of the log at `path`, which holds `recordCount` whole records, on a cleared
// screen. Reading and number failures travel as Failure; F1 stops the plot where it stands.
PlotEnd drawPlot(Framebuffer& frame, const Font& font, const std::string& path,
                 std::uint64_t recordCount, const PlotDisplay& display);

}  // namespace tavo
