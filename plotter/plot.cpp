#include "plotter/plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "plotter/graphics/commands.h"
#include "plotter/graphics/font.h"
#include "plotter/graphics/framebuffer.h"
#include "plotter/plottexts.h"
#include "plotter/recordreader.h"
#include "plotter/statlog.h"
#include "shared/basictypes.h"
#include "shared/failures.h"
#include "shared/numbers.h"

namespace tavo {

namespace {

constexpr ClipRectangle plotArea{10, 50, 630, 300};
constexpr double verticalSteps = 250;
constexpr double horizontalSteps = 620;
constexpr int curveCount = linesPerRecord - 1;
// The most places of the record index: with a million records, one every 256 (some 22 kB).
constexpr std::size_t indexPlaces = 4096;
// Passing over a long stretch of records still answers F1 this often.
constexpr std::uint64_t recordsPerSkipStep = (std::uint64_t{1} << 16) / linesPerRecord;

// The curves in the order of their record lines, which is also the order they are drawn in:
// where two meet on a pixel, the later one shows.
std::array<std::string, curveCount> curvePrefixes() {
  std::array<std::string, curveCount> prefixes;
  prefixes[0] = "c15 bm";  // individuals
  prefixes[1] = "c13 bm";  // mutation frequency
  prefixes[2] = "c8 bm";   // terrain digit 0, black on the map, so dark grey here
  for (int digit = 1; digit <= 7; ++digit) {
    prefixes[2 + digit] = "c" + signedDigits(digit) + " bm";  // the terrain's own colour
  }
  prefixes[10] = "c14 bm";  // species
  return prefixes;
}

// The curves' colours in drawing order, as their prefixes set them.
constexpr std::array<int, curveCount> curveColours = {15, 13, 8, 1, 2, 3, 4, 5, 6, 7, 14};

// The record lines that count something: the individuals, the terrains' positions, the species.
constexpr std::array<int, 10> countLines = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11};

std::int64_t dashRow(int value, std::int64_t scale) {
  const int above = std::max(0, value - verticalMinimum);
  return plotArea.bottom - static_cast<std::int64_t>(
                               std::floor(static_cast<double>(above) / static_cast<double>(scale)));
}

struct PlotInterrupted {};

// The plot as the sequence of steps between which F1 is answered.
class Plotter {
 public:
  Plotter(Framebuffer& frame, const Font& font, const PlotDisplay& display)
      : frame_(frame), font_(font), display_(display) {}

  void write(std::string_view text, int foreground) {
    step();
    frame_.drawText(row_, column_, text, foreground, 0, font_);
    column_ += static_cast<int>(text.size());
  }
  void locate(int row, int column) {
    row_ = row;
    column_ = column;
  }
  void draw(std::string_view commands) {
    step();
    drawCommands(frame_, pen_, commands);
  }
  // A dash drawn straight onto the screen: the pixels of "bm x,y" and "r1" in the colour.
  void drawDash(std::int64_t x, std::int64_t y, int colour) {
    frame_.drawLine(x, y, x + 1, y, colour);
  }
  void fillPlotArea() {
    step();
    frame_.fillBox(plotArea.left, plotArea.top, plotArea.right, plotArea.bottom, 0);
  }
  // Passes over whole records; false when the file ended first.
  bool skipRecords(RecordReader& reader, std::uint64_t records) {
    while (records > 0) {
      step();
      const std::uint64_t chunk = std::min(records, recordsPerSkipStep);
      if (reader.skipRecords(chunk) < chunk) return false;
      records -= chunk;
    }
    return true;
  }
  void step() {
    if (display_.f1Pressed()) throw PlotInterrupted{};
  }

 private:
  Framebuffer& frame_;
  const Font& font_;
  const PlotDisplay& display_;
  Pen pen_{};
  int row_ = 1;
  int column_ = 1;
};

// A text of the plot in its first form, the one the screen shows.
void drawText(Plotter& plotter, const PlotText& text) {
  plotter.locate(text.row, text.column);
  for (const TextPiece& piece : text.forms.front()) plotter.write(piece.text, piece.colour);
}

// One record's eleven dashes; false when the file ended inside the record.
bool plotRecord(Plotter& plotter, RecordReader& reader, std::int64_t scale) {
  static const std::array<std::string, curveCount> prefixes = curvePrefixes();
  RecordText text;
  plotter.step();
  if (!reader.nextRecord(text)) return false;
  const StatisticsRecord record = reader.valuesOf(text);
  // Whole cycle numbers are all a log holds; anything else is brought to a pixel column.
  const double x = nearestEven(plotArea.left + record.cycleNumber);
  if (!std::isfinite(x)) throw Failure(failure::overflow);
  const std::array<double, linesPerRecord> values = recordValues(record);
  for (int curve = 0; curve < curveCount; ++curve) {
    const auto y =
        static_cast<double>(dashRow(static_cast<int>(values[std::size_t(curve + 1)]), scale));
    plotter.draw(dashCommand(prefixes[std::size_t(curve)], x, y));
    plotter.draw("r1");
  }
  return true;
}

// Goes to record `target` (from 0) where the index knows a start past `record` on the way; a
// place that no longer starts a line (the log was written over) is passed by.
void moveTowards(RecordReader& reader, const RecordIndex& index, std::uint64_t& record,
                 std::uint64_t target) {
  if (index.starts.empty()) return;
  const std::uint64_t entry = target / index.spacing;
  if (entry >= index.starts.size() || entry * index.spacing <= record) return;
  if (reader.seek(index.starts[entry])) record = entry * index.spacing;
}

void plotRecords(Plotter& plotter, const std::string& path, std::uint64_t recordCount,
                 std::int64_t thinning, std::int64_t scale, const RecordIndex& firstPassIndex,
                 const PlotText& axisTitles) {
  RecordReader reader(path);
  static const RecordIndex noIndex;
  const RecordIndex& index = reader.fileState() == firstPassIndex.file ? firstPassIndex : noIndex;
  drawText(plotter, axisTitles);
  // Records beyond the count of the first pass (a log that grew meanwhile) are left out, so the
  // plot always agrees with its legend.
  std::uint64_t record = 0;
  while (record < recordCount) {
    if (!plotRecord(plotter, reader, scale)) return;
    ++record;
    const std::uint64_t skip = std::min(static_cast<std::uint64_t>(thinning), recordCount - record);
    if (skip == 0) return;
    const std::uint64_t target = record + skip;
    moveTowards(reader, index, record, target);
    if (!plotter.skipRecords(reader, target - record)) return;
    record = target;
  }
}

// Every whole record, each at its fitted column; F1 is answered between records.
void plotFittedRecords(Plotter& plotter, const std::string& path, const LogExtent& extent,
                       std::int64_t scale, const PlotText& axisTitles) {
  RecordReader reader(path);
  drawText(plotter, axisTitles);
  RecordText text;
  for (std::uint64_t record = 0; record < extent.records; ++record) {
    plotter.step();
    if (!reader.nextRecord(text)) return;
    const StatisticsRecord values = reader.valuesOf(text);
    if (!placeableWhenFitted(values.cycleNumber)) continue;
    const std::int64_t x =
        fittedColumn(values.cycleNumber, extent.minimumCycle, extent.maximumCycle);
    const std::array<double, linesPerRecord> all = recordValues(values);
    for (int curve = 0; curve < curveCount; ++curve) {
      plotter.drawDash(x, dashRow(static_cast<int>(all[std::size_t(curve + 1)]), scale),
                       curveColours[std::size_t(curve)]);
    }
  }
}

}  // namespace

LogExtent measureLog(const std::string& path, HorizontalAxis axis) {
  LogExtent extent;
  if (axis == HorizontalAxis::cycleNumbers) {
    // Counted in stretches that end at the indexed records; when the index is full, every
    // other place goes and the stretches double.
    RecordReader reader(path);
    RecordIndex& index = extent.index;
    index.starts.push_back(reader.position());
    for (;;) {
      const std::uint64_t stretch = index.spacing - extent.records % index.spacing;
      const std::uint64_t records = reader.skipRecords(stretch);
      extent.records += records;
      if (records < stretch) break;
      index.starts.push_back(reader.position());
      if (index.starts.size() > indexPlaces) {
        for (std::size_t kept = 0; 2 * kept < index.starts.size(); ++kept)
          index.starts[kept] = index.starts[2 * kept];
        index.starts.resize((index.starts.size() + 1) / 2);
        index.spacing *= 2;
      }
    }
    index.file = reader.fileState();
    return extent;
  }
  RecordReader reader(path);
  RecordText text;
  while (reader.nextRecord(text)) {
    ++extent.records;
    const double cycle = logLineValue(text, 0);
    if (!placeableWhenFitted(cycle)) {
      ++extent.leftOut;
      continue;
    }
    const bool first = extent.records - extent.leftOut == 1;
    extent.minimumCycle = first ? cycle : std::min(extent.minimumCycle, cycle);
    extent.maximumCycle = first ? cycle : std::max(extent.maximumCycle, cycle);
    for (const int line : countLines)
      extent.largestCount = std::max(extent.largestCount, logLineValue(text, line));
  }
  return extent;
}

double verticalTop(const LogExtent& extent) {
  if (extent.largestCount <= verticalMaximum) return verticalMaximum;
  return std::ceil(extent.largestCount / 100) * 100;
}

bool placeableWhenFitted(double cycle) {
  // NaN and the infinities fail the size test.
  return std::fabs(cycle) <= static_cast<double>(largestCycle) && cycle == std::floor(cycle);
}

std::int64_t fittedColumn(double cycle, double minimumCycle, double maximumCycle) {
  if (!(maximumCycle > minimumCycle)) return plotArea.left;
  const double offset =
      std::floor((cycle - minimumCycle) * horizontalSteps / (maximumCycle - minimumCycle));
  // Records of a log that grew after the first pass may lie beyond the range; they are cut.
  return plotArea.left + static_cast<std::int64_t>(std::clamp(offset, -1.0, horizontalSteps + 1));
}

std::int64_t verticalScale(double minimum, double maximum) {
  const double range = maximum - minimum;
  return range > verticalSteps ? static_cast<std::int64_t>(nearestEven(range / verticalSteps)) : 1;
}

std::int64_t thinningFactor(double minimum, double maximum) {
  const double range = maximum - minimum;
  return range > horizontalSteps ? static_cast<std::int64_t>(nearestEven(range / horizontalSteps))
                                 : 1;
}

std::string dashCommand(const std::string& prefix, double x, double y) {
  return prefix + signedDigits(x) + "," + signedDigits(y);
}

PlotEnd drawPlot(Framebuffer& frame, const Font& font, const std::string& path,
                 std::uint64_t recordCount, const PlotDisplay& display) {
  LogExtent extent;
  extent.records = recordCount;
  return drawPlot(frame, font, path, extent, HorizontalAxis::cycleNumbers, display);
}

PlotEnd drawPlot(Framebuffer& frame, const Font& font, const std::string& path,
                 const LogExtent& extent, HorizontalAxis axis, const PlotDisplay& display) {
  Plotter plotter(frame, font, display);
  try {
    plotter.step();
    const bool fitted = axis == HorizontalAxis::fitted;
    const HorizontalRange range = horizontalRange(extent, axis);
    const double top = verticalTop(extent);
    const std::vector<PlotText> texts = plotTexts(range.minimum, range.maximum, top);
    drawText(plotter, texts[0]);
    frame.setClip(plotArea);
    drawText(plotter, texts[1]);
    plotter.fillPlotArea();
    plotter.draw("c15 bm 10, 50");
    plotter.draw("d250 r 620");
    plotter.draw("bm 10, 299");
    const std::int64_t scale = verticalScale(verticalMinimum, top);
    if (fitted) {
      plotFittedRecords(plotter, path, extent, scale, texts[2]);
    } else {
      plotRecords(plotter, path, extent.records, thinningFactor(0, range.maximum), scale,
                  extent.index, texts[2]);
    }
  } catch (const PlotInterrupted&) {
    return PlotEnd::interrupted;
  }
  return PlotEnd::finished;
}

}  // namespace tavo
