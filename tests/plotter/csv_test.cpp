/*
 * Writes logs to a temporary folder, turns them into CSV with writeCsv and compares the text with
 * the header and the expected lines. The small tests pin down the format, the forms a line may
 * take, the 16-bit limit and long cycle numbers. The last test builds large random logs and takes
 * as its measure what readLogLine, recordFromValues and appendCsvLine make of the same lines one
 * at a time.
 */
#include "plotter/csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "plotter/statlog.h"
#include "shared/failures.h"
#include "shared/numbers.h"
#include "shared/statisticsrecord.h"
#include "tests/plotter/plottesting.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::TempFolder;

// writeCsv hands over its text in pieces, which are joined here. A Failure it throws passes
// through to the caller, and the overflow test depends on that.
std::string csvOf(const std::string& bytes) {
  TempFolder folder;
  const std::string path = folder.make("stat.log", bytes);
  std::string text;
  writeCsv(path, [&text](std::string_view piece) { text += piece; });
  return text;
}

// Expected to end in its own line break, since the tests put the first record straight after it.
const std::string header = csvHeaderLine();

TEST(Csv, OneLineOfWholeNumbersPerRecordAfterTheHeader) {
  testing::LogRecord first{2, {3, 10, 0, 1838, 2, 0, 0, 0, 0, 0, 1}};
  testing::LogRecord second{3, {4, -5, 1, 1837, 2, 0, 0, 0, 0, 7, 2}};
  EXPECT_EQ(csvOf(testing::logOf({first, second})),
            header + "2,3,10,0,1838,2,0,0,0,0,0,1\n3,4,-5,1,1837,2,0,0,0,0,7,2\n");
}

TEST(Csv, IncompleteLastRecordIsLeftOutAndAnEmptyLogIsTheHeader) {
  std::string bytes = testing::logOf({{2, testing::allValues(5)}, {3, testing::allValues(6)}});
  // With its end cut off the second record is incomplete. It has to vanish as a whole, not appear
  // with its missing value filled in.
  bytes.resize(bytes.size() - 5);
  EXPECT_EQ(csvOf(bytes), header + "2,5,5,5,5,5,5,5,5,5,5,5\n");
  EXPECT_EQ(csvOf(""), header);
}

// The cases show the rules of reading: blanks between digits are skipped ("\t1 2\t" gives 12),
// reading stops at the first foreign character (" 7 x" gives 7, "x" gives 0), and halves go to the
// even neighbour (2.5 gives 2, 3.5 gives 4).
TEST(Csv, LinesInAnyFormReadAsThePlotReadsThem) {
  const struct {
    const char* line;
    const char* field;
  } cases[] = {{" 7 ", "7"},         {"7", "7"},           {" 007 ", "7"},
               {"-0 ", "0"},         {"\t1 2\t", "12"},    {"", "0"},
               {"x", "0"},           {" 2.5 ", "2"},       {" 3.5 ", "4"},
               {"+9", "9"},          {" 1e3 ", "1000"},    {"-32768 ", "-32768"},
               {" 32767 ", "32767"}, {" 10000 ", "10000"}, {" 7 x", "7"},
               {" 7 .", "7"},        {" 7 \t", "7"},       {" 7 \x01", "7"},
               {" 7  ", "7"}};
  for (const auto& c : cases) {
    for (const char* end : {"\r\n", "\n", "\r"}) {
      std::string bytes = " 5 \r\n";
      // The case's line fills all eleven value lines, so it is read at each place in the record
      // after the cycle number, the last line of the file included.
      for (int line = 1; line < linesPerRecord; ++line) bytes += std::string(c.line) + end;
      std::string expected = header + "5";
      for (int line = 1; line < linesPerRecord; ++line) expected += std::string(",") + c.field;
      EXPECT_EQ(csvOf(bytes), expected + "\n") << '"' << c.line << '"';
    }
  }
}

TEST(Csv, ValueBeyondSixteenBitsIsOverflow) {
  // Each value is past the range -32768 to 32767, the ends of which the test above accepts; the
  // first two miss it by one.
  for (const char* value : {" 32768 ", "-32769 ", " 100000 "}) {
    std::string bytes = " 5 \r\n";
    for (int line = 1; line < linesPerRecord; ++line) bytes += std::string(value) + "\r\n";
    try {
      csvOf(bytes);
      ADD_FAILURE() << value << " accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), failure::overflow) << value;
    }
  }
}

TEST(Csv, CycleNumbersOfManyDigitsStayWhole) {
  for (const char* cycle : {" 123456789012345 ", " 1234567890123456789 ", "-42 "}) {
    std::string bytes = std::string(cycle) + "\r\n";
    for (int line = 1; line < linesPerRecord; ++line) bytes += " 1 \r\n";
    std::string expected;
    // The expected line goes through readLogLine too, because a double holds every whole number
    // exactly only up to 2^53. The 19-digit cycle is beyond that, so its typed digits need not
    // come back unchanged.
    appendCsvLine(expected,
                  recordFromValues({readLogLine(cycle), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(csvOf(bytes), header + expected) << cycle;
  }
}

// The quick paths against the plain reading of every line, on logs of mostly plain records
// with odd lines here and there, long enough that records straddle every refill of the
// reader's buffer. TAVO_TEST_SEED repeats a run.
TEST(Csv, QuickPathsAgreeWithTheGeneralReading) {
  const char* seedText = std::getenv("TAVO_TEST_SEED");
  const std::uint32_t seed = seedText != nullptr
                                 ? static_cast<std::uint32_t>(std::strtoul(seedText, nullptr, 10))
                                 : std::random_device{}();
  std::printf("TAVO_TEST_SEED=%u\n", seed);
  // The standard fixes the numbers mt19937 gives for a seed. Plain remainders follow it below, as
  // the standard distributions may differ between libraries and a seed would then not rebuild the
  // same log.
  std::mt19937 random(seed);
  // Also lines whose last byte before the line end is something other than a CR.
  const char* oddLines[] = {" 007 ",   "-0 ",  "\t12", " 1 2 ", "",      " 9999 ",
                            " 10000 ", "-3 ",  " 0 ",  " 12 .", " 12 x", " 12 \x01",
                            " 3 \t",   " 4  ", "5 ",   " 6",    "x 7 "};
  for (int log = 0; log < 8; ++log) {
    std::string bytes;
    std::string expected = header;
    const int records = 3000 + log * 1000;
    for (int record = 0; record < records; ++record) {
      std::array<double, linesPerRecord> values{};
      for (int line = 0; line < linesPerRecord; ++line) {
        std::string text;
        // One line in 200 is odd, which with twelve lines to a record touches about one record in
        // 17. The cycle line can be hit as well.
        if (random() % 200 == 0) {
          text = oddLines[random() % std::size(oddLines)];
        } else {
          // Cycle numbers reach seven digits while the values stay below 2000, so line lengths
          // vary and records start at shifting offsets.
          const long long value = line == 0
                                      ? 1 + record * 7 + static_cast<long long>(random() % 5000000)
                                      : static_cast<long long>(random() % 2000);
          text = " " + std::to_string(value) + " ";
        }
        // The value comes from the same text that goes into the log, read on its own and without
        // its line end.
        values[std::size_t(line)] = readLogLine(text);
        bytes += text + (random() % 500 == 0 ? "\n" : "\r\n");
      }
      appendCsvLine(expected, recordFromValues(values));
    }
    const std::string csv = csvOf(bytes);
    // This form of mismatch stops at the shorter text, so it is fine to call before the sizes are
    // known to agree. Once they do, an index equal to the size means no difference.
    const std::size_t differs =
        std::mismatch(csv.begin(), csv.end(), expected.begin(), expected.end()).first - csv.begin();
    ASSERT_EQ(csv.size(), expected.size())
        << "log " << log << ", seed " << seed << ", first difference at " << differs;
    ASSERT_EQ(differs, csv.size())
        << "log " << log << ", seed " << seed << ": "
        << csv.substr(differs > 60 ? differs - 60 : 0, 120) << " instead of "
        << expected.substr(differs > 60 ? differs - 60 : 0, 120);
  }
}

}  // namespace
}  // namespace tavo
