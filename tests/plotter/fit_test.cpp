// The plot fitted to the log's cycle range.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "plotter/graphics/framebuffer.h"
#include "plotter/plot.h"
#include "shared/failures.h"
#include "shared/worldsize.h"
#include "tests/plotter/plottesting.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::allValues;
using testing::logOf;
using testing::LogRecord;
using testing::speciesAt;
using testing::TempFolder;

struct Fitted {
  Framebuffer frame;
  LogExtent extent;
};

// Makes both passes as the program does: the first measures the range, the second draws with it.
// The file is gone when this returns, so a test that needs it again has to make its own folder.
Fitted plotFitted(const std::string& bytes, const PlotDisplay& display = {}) {
  TempFolder folder;
  const std::string path = folder.make("stat.log", bytes);
  Fitted result;
  result.extent = measureLog(path, HorizontalAxis::fitted);
  drawPlot(result.frame, testing::codeFont(), path, result.extent, HorizontalAxis::fitted, display);
  return result;
}

// Goes from left to right, so the list is in rising order and its last element is the rightmost
// column.
std::vector<int> columnsOfColour(const Framebuffer& frame, int y, int colour) {
  std::vector<int> columns;
  for (int x = 0; x < frameWidth; ++x) {
    if (frame.pixel(x, y) == colour) columns.push_back(x);
  }
  return columns;
}

// The range is spread over 620 steps from column 10 to 630, rounded down: 150 in 100 to 200 gives
// 10 + 50 * 620 / 100 = 320, and 500001 in 2 to 1000002 gives 10 + 309.99, so 319. A range of a
// single cycle has no width to divide by and gives column 10.
TEST(FittedPlot, ColumnsSpanTheCycleRange) {
  const struct {
    double cycle, minimum, maximum;
    std::int64_t column;
  } cases[] = {{100, 100, 200, 10}, {200, 100, 200, 630},       {150, 100, 200, 320},
               {101, 100, 720, 11}, {100.9, 100, 721, 10},      {7, 7, 7, 10},
               {5, 2, 1000002, 10}, {1000002, 2, 1000002, 630}, {500001, 2, 1000002, 319}};
  for (const auto& c : cases) {
    EXPECT_EQ(fittedColumn(c.cycle, c.minimum, c.maximum), c.column)
        << c.cycle << " in " << c.minimum << " to " << c.maximum;
  }
}

TEST(FittedPlot, FirstPassFindsTheRangeOfWholeRecords) {
  std::string bytes = logOf(
      {speciesAt(50, 8), speciesAt(20, 8), speciesAt(90, 8), speciesAt(20, 8), speciesAt(5, 8)});
  bytes.resize(bytes.size() - 5);  // the last record (cycle 5) loses its last line
  TempFolder folder;
  const LogExtent extent = measureLog(folder.make("stat.log", bytes), HorizontalAxis::fitted);
  // Cycle 5 would be the smallest, but its record is not whole, so it may neither be counted nor
  // widen the range.
  EXPECT_EQ(extent.records, 4u);
  EXPECT_EQ(extent.minimumCycle, 20);
  EXPECT_EQ(extent.maximumCycle, 90);
}

TEST(FittedPlot, EveryRecordIsDrawnAndTheLegendShowsTheRange) {
  // 2000 records, far more than the plot's columns: no thinning, each one drawn.
  std::vector<LogRecord> records;
  // On the classic axis a pixel stands for 8 individuals, so the count 8 * n lies n rows above row
  // 300: record 0 at row 299, record 199 at row 100. About three records share a column, and their
  // different heights keep their marks apart.
  for (int record = 0; record < 2000; ++record)
    records.push_back(speciesAt(1000 + record, 8 * (1 + record % 200)));
  const Fitted plot = plotFitted(logOf(records));
  for (int record = 0; record < 2000; ++record) {
    const int x = static_cast<int>(fittedColumn(1000 + record, 1000, 2999));
    const int y = 300 - (1 + record % 200);
    ASSERT_EQ(plot.frame.pixel(x, y), 14) << "record " << record;
  }
  EXPECT_EQ(testing::rowText(plot.frame, testing::codeFont(), 3),
            "X min: 1000   X maks: 2999   Y min: 0   Y maks: 2100");
}

// The range is 100 to 300, so the cycles lie at columns 10, 320 and 630. A count of 800 is at row
// 200 and 400 at row 250. Both records of cycle 300 meet at column 630, row 200: the earlier one's
// species in colour 14, the later one's individuals in colour 15, which must win.
TEST(FittedPlot, ALogThatGoesBackIsDrawnInOrderTheLaterOnTop) {
  LogRecord first = speciesAt(300, 800);
  // The other counts are put at 2100, near the top of the plot, so that they stay out of the rows
  // checked below.
  LogRecord later{300, allValues(2100)};
  later.values[0] = 800;  // individuals where the first record's species lies
  const Fitted plot = plotFitted(logOf({speciesAt(100, 400), first, speciesAt(200, 400), later}));
  // The vertical axis, and the later record's dash, cut at the right edge.
  EXPECT_EQ(columnsOfColour(plot.frame, 200, 15), (std::vector<int>{10, 630}));
  EXPECT_EQ(columnsOfColour(plot.frame, 200, 14), std::vector<int>{});
  // Cycles 100 and 200 each leave a dash two pixels wide; the first one covers the vertical axis
  // at column 10.
  EXPECT_EQ(columnsOfColour(plot.frame, 250, 14), (std::vector<int>{10, 11, 320, 321}));
}

TEST(FittedPlot, OneCycleNumberOnlyDrawsAtTheLeftEdge) {
  const Fitted plot = plotFitted(logOf({speciesAt(42, 800), speciesAt(42, 1600)}));
  EXPECT_EQ(columnsOfColour(plot.frame, 200, 14), (std::vector<int>{10, 11}));
  EXPECT_EQ(columnsOfColour(plot.frame, 100, 14), (std::vector<int>{10, 11}));
  EXPECT_EQ(testing::rowText(plot.frame, testing::codeFont(), 3),
            "X min: 42   X maks: 42   Y min: 0   Y maks: 2100");
}

// A CSV table of a world larger than the classic one (tavo batch --size --csv): its counts pass
// 16 bits, and the vertical axis rises to its largest count, rounded up to a hundred.
TEST(FittedPlot, ALargeWorldsTableRaisesTheVerticalAxisToItsCounts) {
  // The second record has 69732 both as individuals and as terrain 2, so the two meet on one row
  // and show which is drawn later. The largest count, 90000, is a terrain's, so the axis must look
  // at more than the individuals.
  const std::string table = csvHeaderLine() + "1,100,10,0,90000,0,0,0,0,0,0,1\n" +
                            "2,69732,10,0,20268,69732,0,0,0,0,0,40000\n";
  const Fitted plot = plotFitted(table);
  EXPECT_EQ(plot.extent.largestCount, 90000);
  EXPECT_EQ(verticalTop(plot.extent), 90000);
  EXPECT_EQ(testing::rowText(plot.frame, testing::codeFont(), 3),
            "X min: 1   X maks: 2   Y min: 0   Y maks: 90000");
  const std::int64_t scale = verticalScale(0, 90000);
  // The whole-number division drops the remainder, which decides the row when a count is not a
  // multiple of the scale.
  const auto rowOf = [&](int value) { return int(300 - value / scale); };
  EXPECT_EQ(plot.frame.pixel(10, rowOf(90000)), 1) << "terrain 1 at the top";
  EXPECT_EQ(plot.frame.pixel(630, rowOf(69732)), 2) << "terrain 2 drawn over the individuals";
  EXPECT_EQ(plot.frame.pixel(630, rowOf(40000)), 14) << "the species";
  // Not fitted, the table plots too, on the classic axis.
  TempFolder folder;
  const std::string path = folder.make("big.csv", table);
  Framebuffer frame;
  // This overload is given the number of records instead of a measured extent, so it plots by the
  // classic axis and must still finish with counts of this size.
  EXPECT_EQ(drawPlot(frame, testing::codeFont(), path, 2, {}), PlotEnd::finished);
  // A count no 32-bit number holds is still Failure 6.
  const std::string path2 =
      folder.make("huge.csv", csvHeaderLine() + "1,2147483648,10,0,0,0,0,0,0,0,0,1\n");
  try {
    // 2147483648 is 2^31, one more than a signed 32-bit number can hold. Measuring stands inside
    // the try as well, so the failure may come from either pass.
    drawPlot(frame, testing::codeFont(), path2, measureLog(path2, HorizontalAxis::fitted),
             HorizontalAxis::fitted, {});
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::overflow);
  }
}

// A classic world's counts stay at most its positions: its log keeps the axis of 2100.
TEST(FittedPlot, ACountUpTo2100KeepsTheClassicAxis) {
  const Fitted plot = plotFitted(logOf({speciesAt(1, 2100), speciesAt(2, classicPositions)}));
  EXPECT_EQ(verticalTop(plot.extent), 2100);
  // One above 2100 is enough to leave the classic axis, and rounding up to a full hundred gives
  // 2200.
  EXPECT_EQ(verticalTop(plotFitted(logOf({speciesAt(1, 2101)})).extent), 2200);
}

// With no records there is no range, and the legend must show zeroes instead of leftover start
// values. The two pixels lie on the vertical and the horizontal axis.
TEST(FittedPlot, EmptyLogShowsTheAxesAndZeroes) {
  const Fitted plot = plotFitted("");
  EXPECT_EQ(testing::rowText(plot.frame, testing::codeFont(), 3),
            "X min: 0   X maks: 0   Y min: 0   Y maks: 2100");
  EXPECT_EQ(plot.frame.pixel(10, 100), 15);
  EXPECT_EQ(plot.frame.pixel(400, 300), 15);
}

// From 2^53 = 9007199254740992 on, a double can no longer tell each whole number from the next, so
// the last value placed is one below it. The limit holds for the magnitude, which is why negative
// cycles are placed too.
TEST(FittedPlot, PlacesOnlyWholeCycleNumbersBelowTwoToThe53) {
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double cycle;
    bool placed;
  } cases[] = {{0, true},
               {5, true},
               {-3, true},
               {9007199254740991.0, true},
               {-9007199254740991.0, true},
               {9007199254740992.0, false},
               {-9007199254740992.0, false},
               {1e300, false},
               {infinity, false},
               {-infinity, false},
               {std::numeric_limits<double>::quiet_NaN(), false},
               {100.5, false},
               {0.25, false}};
  for (const auto& c : cases) EXPECT_EQ(placeableWhenFitted(c.cycle), c.placed) << c.cycle;
}

// 1e300 and 50.5 are read but cannot be placed, and 1e999 is beyond what a double holds. The three
// still count as records, yet must not stretch the range, which stays 20 to 90. Cycle 40 then lies
// at 10 + 20 * 620 / 70 = 187, rounded down.
TEST(FittedPlot, RecordsItCannotPlaceAreLeftOutAndCounted) {
  std::string bytes;
  for (const char* cycle : {" 20 ", " 1e300 ", " 90 ", " 1e999 ", " 50.5 ", " 40 "}) {
    bytes += std::string(cycle) + "\r\n";
    // The species, on the last line, gets 800 and so lies at row 200; the other counts stay near
    // the top.
    for (int line = 1; line < 12; ++line) bytes += line == 11 ? " 800 \r\n" : " 2100 \r\n";
  }
  const Fitted plot = plotFitted(bytes);
  EXPECT_EQ(plot.extent.records, 6u);
  EXPECT_EQ(plot.extent.leftOut, 3u);
  EXPECT_EQ(plot.extent.minimumCycle, 20);
  EXPECT_EQ(plot.extent.maximumCycle, 90);
  // Cycles 20, 40 and 90 at their columns; the right edge cuts the second pixel of 90's dash.
  EXPECT_EQ(columnsOfColour(plot.frame, 200, 14), (std::vector<int>{10, 11, 187, 188, 630}));
  EXPECT_EQ(testing::rowText(plot.frame, testing::codeFont(), 3),
            "X min: 20   X maks: 90   Y min: 0   Y maks: 2100");
}

TEST(FittedPlot, F1StopsItBetweenRecords) {
  std::vector<LogRecord> records;
  for (int record = 0; record < 50; ++record) records.push_back(speciesAt(record, 800));
  int asked = 0;
  PlotDisplay display;
  // Answers no 30 times and yes from then on, so drawing begins and is then stopped.
  display.f1Pressed = [&asked] { return ++asked > 30; };
  const std::string bytes = logOf(records);
  TempFolder folder;
  const std::string path = folder.make("stat.log", bytes);
  Framebuffer frame;
  EXPECT_EQ(drawPlot(frame, testing::codeFont(), path, measureLog(path, HorizontalAxis::fitted),
                     HorizontalAxis::fitted, display),
            PlotEnd::interrupted);
  const std::vector<int> drawn = columnsOfColour(frame, 200, 14);
  EXPECT_FALSE(drawn.empty());
  // Cycles 0 to 49 fill the width, with cycle 47 at column 604 and cycle 49 at 630. Staying below
  // 600 therefore means that at least the last three records were not drawn.
  EXPECT_LT(drawn.back(), 600);
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

// The second pass goes through the first pass's index of record starts; the picture must be
// the one of reading every record in turn, whatever the line ends.
TEST(IndexedPlot, DrawsWhatReadingEveryRecordDraws) {
  // The first mix uses "\r\n" throughout, the other two pick an end for each line. Every line
  // starts with a blank, so a lone "\r" is not followed by a "\n" that would join it into one line
  // end.
  const char* ends[] = {"\r\n", "\n", "\r"};
  for (const int records : {1, 2, 620, 931, 1551, 5000, 9000, 60000}) {
    for (int mix = 0; mix < 3; ++mix) {
      std::string bytes;
      // The seed depends only on the size and the mix, so a failing case gives the same log each
      // time. The unsigned arithmetic below wraps around by definition.
      std::uint32_t state = static_cast<std::uint32_t>(records * 7 + mix);
      for (int record = 0; record < records; ++record) {
        for (int line = 0; line < 12; ++line) {
          state = state * 1664525u + 1013904223u;
          // The cycle starts again from 0 after 599, so long logs draw over their own columns,
          // where a record skipped or taken out of order would show. The counts come from the
          // upper bits, as the low bits of such a generator repeat quickly.
          const int value = line == 0 ? record % 600 : static_cast<int>((state >> 16) % 2000);
          bytes += " " + std::to_string(value) + " ";
          bytes += mix == 0 ? "\r\n" : ends[(state >> 8) % 3];
        }
      }
      TempFolder folder;
      const std::string path = folder.make("stat.log", bytes);
      const LogExtent extent = measureLog(path, HorizontalAxis::cycleNumbers);
      ASSERT_EQ(extent.records, countRecords(path)) << records << " records, mix " << mix;
      EXPECT_FALSE(extent.index.starts.empty());
      // The index has a limit: for 60000 records it cannot hold the start of each one, so its size
      // does not grow with the log without end.
      EXPECT_LE(extent.index.starts.size(), 16385u);
      Framebuffer indexed;
      drawPlot(indexed, testing::codeFont(), path, extent, HorizontalAxis::cycleNumbers,
               PlotDisplay{});
      Framebuffer sequential;
      // Given just the number of records, drawPlot has no index to use and reads in turn; this is
      // the picture the indexed one is measured against.
      drawPlot(sequential, testing::codeFont(), path, extent.records, PlotDisplay{});
      ASSERT_EQ(indexed.pixels(), sequential.pixels()) << records << " records, mix " << mix;
    }
  }
}

TEST(IndexedPlot, ALogWrittenOverBetweenThePassesIsReadInTurn) {
  std::vector<LogRecord> records;
  for (int record = 0; record < 20000; ++record)
    records.push_back(speciesAt(record % 600, 8 * (record % 200)));
  TempFolder folder;
  const std::string path = folder.make("stat.log", logOf(records));
  // Measured before the file is written over, so the index in `extent` describes a file that is no
  // longer there.
  const LogExtent extent = measureLog(path, HorizontalAxis::cycleNumbers);
  // The same records with longer lines: the places found no longer start lines.
  std::string longer;
  for (const LogRecord& record : records) {
    longer += "  " + std::to_string(static_cast<int>(record.cycle)) + "  \r\n";
    for (const int value : record.values) longer += "  " + std::to_string(value) + "  \r\n";
  }
  testing::writeFile(path, longer);
  Framebuffer indexed;
  // The places in the index now point into the middle of lines. The drawing has to notice this and
  // read in turn; trusting them would plot pieces of numbers.
  drawPlot(indexed, testing::codeFont(), path, extent, HorizontalAxis::cycleNumbers, PlotDisplay{});
  Framebuffer sequential;
  // The number of records still fits, as the new file holds the same records, so both pictures
  // must be equal.
  drawPlot(sequential, testing::codeFont(), path, extent.records, PlotDisplay{});
  EXPECT_EQ(indexed.pixels(), sequential.pixels());
}

}  // namespace
}  // namespace tavo
