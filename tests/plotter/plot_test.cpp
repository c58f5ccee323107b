/*
 * Draws plots of small synthetic logs into a Framebuffer in memory and compares pixels and text
 * rows with positions worked out by hand. Most tests build a log with logOf and pass it to
 * plotBytes, which writes, counts and draws it. A record of cycle c starts at x = 10 + c, and a
 * value v from 0 up lies at y = 300 - v / 8, the division cut to a whole number. Thinning leaves
 * out every second record even in a short log, so tests that need two visible records put a filler
 * between them.
 */
#include "plotter/plot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotter/graphics/framebuffer.h"
#include "plotter/statlog.h"
#include "shared/failures.h"
#include "tests/plotter/plottesting.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::allValues;
using testing::logOf;
using testing::LogRecord;
using testing::RecordValues;
using testing::speciesAt;
using testing::TempFolder;

// Also the last curve drawn, so its dash covers the others where they share a pixel.
constexpr int species = 10;    // index of the species curve among the record's values
// At 8 units a row, 2100 would lie more than 260 rows above the axis at y = 300, beyond the top
// row 50. Values from 2008 up are already outside.
constexpr int offArea = 2100;  // a value drawn above the plot area, where nothing shows

struct PlotResult {
  Framebuffer frame;
  PlotEnd end = PlotEnd::finished;
};

// The record count is taken from the file just written and handed to drawPlot, which needs it for
// thinning and for the "X maks" text. A Failure thrown while drawing passes through to the test.
PlotResult plotBytes(const std::string& bytes, const PlotDisplay& display = {}) {
  TempFolder folder;
  const std::string path = folder.make("stat.log", bytes);
  PlotResult result;
  result.end = drawPlot(result.frame, testing::codeFont(), path, countRecords(path), display);
  return result;
}

// The rows of column x at which a pixel of `colour` lies inside the plot area's rows.
std::vector<int> rowsOfColour(const Framebuffer& frame, int x, int colour) {
  // The scan takes in the full height of the frame, text rows included. Colour 14 is also that of
  // the legend's "Antall arter", which starts at text column 36, x = 280, so a search for species
  // dashes needs a column left of that.
  std::vector<int> rows;
  for (int y = 0; y < frameHeight; ++y) {
    if (frame.pixel(x, y) == colour) rows.push_back(y);
  }
  return rows;
}

// The factor is records / 620, rounded, and at least 1. The halves show the rounding: 930 / 620 =
// 1.5 gives 2, 1550 / 620 = 2.5 also gives 2, and 2170 / 620 = 3.5 gives 4.
TEST(PlotScale, ThinningFactorRoundsHalvesToEven) {
  const struct {
    double records;
    std::int64_t factor;
  } cases[] = {{0, 1},   {1, 1},    {620, 1},  {621, 1},  {929, 1},  {930, 2},       {931, 2},
               {932, 2}, {1549, 2}, {1550, 2}, {1551, 3}, {2170, 4}, {1000000, 1613}};
  for (const auto& c : cases) {
    EXPECT_EQ(thinningFactor(0, c.records), c.factor) << c.records << " records";
  }
}

// The scale is maximum / 250, the height of the plot area in rows: 375 gives 1.5 and so 2, 625
// gives 2.5 and also 2. The usual maximum 2100 gives 8.4 and so 8, the divisor behind the y
// positions in this file.
TEST(PlotScale, VerticalScaleRoundsHalvesToEven) {
  const struct {
    double maximum;
    std::int64_t scale;
  } cases[] = {{250, 1}, {251, 1}, {374, 1}, {375, 2}, {625, 2}, {626, 3}, {2100, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(verticalScale(0, c.maximum), c.scale) << "maximum " << c.maximum;
  }
}

// Each number keeps a place for its sign, a blank or a minus, so 15 follows "bm" after a blank
// while -4 follows it directly.
TEST(PlotScale, DashCommandsCarrySignedDigits) {
  EXPECT_EQ(dashCommand("c15 bm", 15, 290), "c15 bm 15, 290");
  EXPECT_EQ(dashCommand("c 3 bm", -4, 300), "c 3 bm-4, 300");
}

TEST(Plot, OneRecordDrawsElevenDashesAtItsCycleNumber) {
  RecordValues values;
  // Each curve gets a row of its own, ten rows apart: curve 0 has value 80, 80 / 8 = 10 rows above
  // 300.
  for (int k = 0; k < 11; ++k) values[k] = 80 * (k + 1);  // y = 290, 280, ..., 190
  const PlotResult plot = plotBytes(logOf({{5, values}}));
  // Colours in record order: individuals, mutation frequency, terrain 0 to 7, species.
  const int colours[] = {15, 13, 8, 1, 2, 3, 4, 5, 6, 7, 14};
  for (int k = 0; k < 11; ++k) {
    const int y = 290 - 10 * k;
    EXPECT_EQ(plot.frame.pixel(15, y), colours[k]) << "curve " << k;
    EXPECT_EQ(plot.frame.pixel(16, y), colours[k]) << "curve " << k;
    EXPECT_EQ(plot.frame.pixel(14, y), 0) << "curve " << k;
    EXPECT_EQ(plot.frame.pixel(17, y), 0) << "curve " << k;
  }
  // "X maks" is the number of records, 1 here, and not the cycle number 5.
  EXPECT_EQ(testing::rowText(plot.frame, testing::codeFont(), 3),
            "X min: 0   X maks: 1   Y min: 0   Y maks: 2100");
  EXPECT_EQ(plot.end, PlotEnd::finished);
}

// With a factor of 1 one record is left out after each one drawn, so the second, which would lie
// at x = 50 and 51, does not show.
TEST(Plot, TwoRecordsDrawOnlyTheFirst) {
  const PlotResult plot = plotBytes(logOf({speciesAt(5, 800), speciesAt(40, 800)}));
  EXPECT_EQ(rowsOfColour(plot.frame, 15, 14), std::vector<int>{200});
  EXPECT_EQ(rowsOfColour(plot.frame, 50, 14), std::vector<int>{});
  EXPECT_EQ(rowsOfColour(plot.frame, 51, 14), std::vector<int>{});
}

// Record i (from 1) lies in band (i - 1) / 600, at x = 10 + (i - 1) % 600 and a height that
// differs from its neighbours', so each dash's first pixel names its record.
struct RecordPlace {
  int x = 0;
  int y = 0;
};
// Record 601, for example, is in band 1 with level 20 + 601 % 7 + 1 = 27, which gives x = 10 and y
// = 273. A dash is two pixels wide, so its second pixel reaches the next record's column; the
// differing heights keep it off that record's own pixel.
RecordPlace placeOf(int record) {
  const int band = (record - 1) / 600;
  const int level = 20 * band + record % 7 + 1;
  return {10 + (record - 1) % 600, 300 - level};
}

TEST(Plot, ThinningLeavesOutWholeRecords) {
  const struct {
    int records;
    int factor;
  } cases[] = {{620, 1}, {929, 1}, {930, 2}, {931, 2}, {932, 2}, {1550, 2}, {1551, 3}};
  for (const auto& c : cases) {
    std::vector<LogRecord> records;
    for (int record = 1; record <= c.records; ++record) {
      const RecordPlace place = placeOf(record);
      // Undoes the plot's mapping: the cycle is x - 10 and the value 8 units for each row above
      // 300. Level 27 becomes 216, which is drawn at y = 273 again.
      records.push_back(speciesAt(place.x - 10, 8 * (300 - place.y)));
    }
    const PlotResult plot = plotBytes(logOf(records));
    EXPECT_EQ(plot.end, PlotEnd::finished) << c.records << " records";
    for (int record = 1; record <= c.records; ++record) {
      const RecordPlace place = placeOf(record);
      // `factor` records are skipped between two drawn ones, so the step is factor + 1: factor 1
      // draws records 1, 3, 5, and factor 3 draws 1, 5, 9.
      const bool drawn = (record - 1) % (c.factor + 1) == 0;
      ASSERT_EQ(plot.frame.pixel(place.x, place.y) == 14, drawn)
          << c.records << " records, record " << record;
    }
  }
}

// The quotient is cut, not rounded: 7 / 8 stays on row 300, and 2007 / 8 = 250.875 still lies on
// the top row 50, while 2008 / 8 = 251 falls outside. Negative values lie on the axis row, down to
// the smallest 16-bit number.
TEST(Plot, ValuesLieAtTheirHeights) {
  const struct {
    int value;
    std::vector<int> rows;
  } cases[] = {{0, {300}}, {7, {300}}, {8, {299}},  {1840, {70}},   {2007, {50}},
               {2008, {}}, {2100, {}}, {-1, {300}}, {-32768, {300}}};
  for (const auto& c : cases) {
    const PlotResult plot = plotBytes(logOf({speciesAt(100, c.value)}));
    EXPECT_EQ(rowsOfColour(plot.frame, 110, 14), c.rows) << "value " << c.value;
    EXPECT_EQ(rowsOfColour(plot.frame, 111, 14), c.rows) << "value " << c.value;
    EXPECT_EQ(rowsOfColour(plot.frame, 112, 14), std::vector<int>{}) << "value " << c.value;
  }
}

// A dash covers x = 10 + cycle and the pixel after it, and the area runs from x = 10 to 630. Cycle
// -1 would cover 9 and 10 and keeps 10; cycle 620 would cover 630 and 631 and keeps 630. A number
// as large as 1e12 has to be dropped without an overflow failure.
TEST(Plot, DashesAreCutToThePlotArea) {
  const struct {
    double cycle;
    std::vector<int> columns;  // columns 0 to 639 that show the dash
  } cases[] = {{0, {10, 11}}, {619, {629, 630}}, {620, {630}}, {621, {}},
               {-1, {10}},    {-2, {}},          {1e12, {}}};
  for (const auto& c : cases) {
    const PlotResult plot = plotBytes(logOf({speciesAt(c.cycle, 800)}));
    std::vector<int> columns;
    for (int x = 0; x < frameWidth; ++x) {
      if (plot.frame.pixel(x, 200) == 14) columns.push_back(x);
    }
    EXPECT_EQ(columns, c.columns) << "cycle " << c.cycle;
  }
}

TEST(Plot, EqualCycleNumbersShareAColumnTheLaterOnTop) {
  LogRecord first = speciesAt(50, 800);
  first.values[species - 1] = 400;  // terrain 7 at y = 250
  LogRecord later{50, allValues(offArea)};
  later.values[0] = 800;  // individuals at y = 200, over the earlier species dash
  // The middle record is a filler that thinning leaves out. Without it `later` would be the second
  // record and would not be drawn.
  const PlotResult plot = plotBytes(logOf({first, speciesAt(9, 9), later}));
  EXPECT_EQ(plot.frame.pixel(60, 200), 15);
  EXPECT_EQ(plot.frame.pixel(61, 200), 15);
  // The later record has nothing on this row, so the earlier terrain dash remains.
  EXPECT_EQ(plot.frame.pixel(60, 250), 7);
}

// Curves are drawn in record order, so of those sharing a pixel the one with the highest index
// shows. The value 1200 puts them at y = 300 - 150 = 150, and cycle 20 at x = 30.
TEST(Plot, TheLastCurveDrawnShowsOnASharedPixel) {
  const struct {
    const char* name;
    std::vector<int> sharing;  // curves at the shared value; the others lie off the area
    int colour;
  } cases[] = {{"all curves", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 14},
               {"all but species", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 7},
               {"individuals and mutation", {0, 1}, 13},
               {"individuals and terrain 0", {0, 2}, 8},
               {"terrain 1 and species", {3, 10}, 14}};
  for (const auto& c : cases) {
    LogRecord record{20, allValues(offArea)};
    for (const int curve : c.sharing) record.values[curve] = 1200;
    const PlotResult plot = plotBytes(logOf({record}));
    EXPECT_EQ(plot.frame.pixel(30, 150), c.colour) << c.name;
    EXPECT_EQ(plot.frame.pixel(31, 150), c.colour) << c.name;
  }
}

TEST(Plot, TextRowsShowLegendRangesAndAxisNames) {
  // All records have cycle 1, so the 123 expected in "X maks" can come only from their count.
  std::vector<LogRecord> records(123, speciesAt(1, 1));
  const PlotResult plot = plotBytes(logOf(records));
  const Font font = testing::codeFont();
  EXPECT_EQ(testing::rowText(plot.frame, font, 1),
            "Antall individer Mutasjonsfrekvens Antall arter");
  EXPECT_EQ(testing::rowColours(plot.frame, 1, 48),
            std::string(17, 'f') + std::string(18, 'd') + std::string(13, 'e'));
  EXPECT_EQ(testing::rowText(plot.frame, font, 3),
            "X min: 0   X maks: 123   Y min: 0   Y maks: 2100");
  EXPECT_EQ(testing::rowColours(plot.frame, 3, 49), std::string(49, 'f'));
  EXPECT_EQ(testing::rowText(plot.frame, font, 24), "X-akse: Tid      Y-akse: Mengde");
  EXPECT_EQ(testing::rowColours(plot.frame, 24, 31), std::string(31, 'f'));
}

TEST(Plot, EmptyLogShowsAxesWithoutDashes) {
  const PlotResult plot = plotBytes("");
  EXPECT_EQ(plot.end, PlotEnd::finished);
  EXPECT_EQ(testing::rowText(plot.frame, testing::codeFont(), 3),
            "X min: 0   X maks: 0   Y min: 0   Y maks: 2100");
  // Rows 42 to 321 are those between text row 3, which ends at y = 41, and text row 24, which
  // starts at y = 322, with 14 pixels to a row.
  for (int y = 42; y < 322; ++y) {
    for (int x = 0; x < frameWidth; ++x) {
      const bool axis = (x == 10 && y >= 50 && y <= 300) || (y == 300 && x >= 10 && x <= 630);
      ASSERT_EQ(plot.frame.pixel(x, y), axis ? 15 : 0) << "pixel " << x << ", " << y;
    }
  }
}

TEST(Plot, IncompleteLastRecordIsNeitherCountedNorDrawn) {
  std::string bytes = logOf({speciesAt(5, 800), speciesAt(6, 800), speciesAt(40, 800)});
  // The last line of the third record is its species value 800, so exactly that line's length is
  // cut off. The third record is one that thinning would draw, so its absence at x = 50 comes from
  // its being incomplete.
  bytes.resize(bytes.size() - testing::logLine(800).size());  // the third record loses a line
  TempFolder folder;
  EXPECT_EQ(countRecords(folder.make("stat.log", bytes)), 2u);
  const PlotResult plot = plotBytes(bytes);
  EXPECT_EQ(rowsOfColour(plot.frame, 50, 14), std::vector<int>{});
  EXPECT_EQ(testing::rowText(plot.frame, testing::codeFont(), 3),
            "X min: 0   X maks: 2   Y min: 0   Y maks: 2100");
}

TEST(Plot, LineEndsOfLfAloneReadTheSame) {
  std::string bytes = logOf({speciesAt(5, 800)});
  std::erase(bytes, '\r');
  const PlotResult plot = plotBytes(bytes);
  EXPECT_EQ(rowsOfColour(plot.frame, 15, 14), std::vector<int>{200});
}

// 40000 is above 32767, the largest signed 16-bit number. FAIL runs if plotBytes returns without
// throwing.
TEST(Plot, ValueBeyondSixteenBitsIsOverflow) {
  try {
    plotBytes(logOf({speciesAt(5, 40000)}));
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::overflow);
  }
}

// F1 after `stepsBeforeF1` steps; counts the steps asked.
struct ScriptedF1 {
  int stepsBeforeF1 = 0;
  int asked = 0;
  PlotDisplay display() {
    PlotDisplay display;
    // The first `stepsBeforeF1` questions get false and later ones true; with 0 the first question
    // already gets true. The lambda holds a pointer to this object, which therefore has to stay in
    // place while the display is in use.
    display.f1Pressed = [this] { return asked++ >= stepsBeforeF1; };
    return display;
  }
};

TEST(Plot, F1StopsThePlotAtOnce) {
  const std::string bytes = logOf({speciesAt(5, 800), speciesAt(6, 80), speciesAt(7, 800)});
  // A limit far above the number of steps, so this run goes to the end and its `asked` gives the
  // total number of questions.
  ScriptedF1 never{1 << 30};
  const PlotResult whole = plotBytes(bytes, never.display());
  ASSERT_EQ(whole.end, PlotEnd::finished);

  ScriptedF1 atOnce{0};
  const PlotResult nothing = plotBytes(bytes, atOnce.display());
  EXPECT_EQ(nothing.end, PlotEnd::interrupted);
  EXPECT_EQ(atOnce.asked, 1);
  // F1 at the first question must leave the frame as it was constructed, without axes or text.
  EXPECT_EQ(nothing.frame.pixels(), Framebuffer().pixels());

  // The last step draws the "r1" of the last record's species dash: both its pixels.
  ScriptedF1 beforeLastStep{never.asked - 1};
  const PlotResult almost = plotBytes(bytes, beforeLastStep.display());
  EXPECT_EQ(almost.end, PlotEnd::interrupted);
  // Equal counts show that the plot ended at the very question that got true and asked no further.
  // The dash at x = 15 is from the first record, the missing one at x = 17 from the third; the
  // second is thinned out.
  EXPECT_EQ(beforeLastStep.asked, never.asked);
  EXPECT_EQ(almost.frame.pixel(15, 200), 14);
  EXPECT_EQ(almost.frame.pixel(17, 200), 0);
  EXPECT_EQ(whole.frame.pixel(17, 200), 14);
}

}  // namespace
}  // namespace tavo
