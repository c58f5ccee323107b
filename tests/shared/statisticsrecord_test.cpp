/*
 * Checks the three forms of a statistics record: the log text, the array of twelve numbers and the
 * CSV line. Most tests start from one sample record or a filled array, change a few fields and
 * compare the result exactly. The cycle number is a double throughout, while the other values read
 * back must fit sixteen bits, which is why the rounding and overflow tests treat the first line
 * apart.
 */
#include "shared/statisticsrecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "shared/failures.h"
#include "shared/numbers.h"

namespace tavo {
namespace {

// Uses different non-zero values for several fields, so that a swap among them shows in the
// expected texts; tests that need another case change their own copy.
StatisticsRecord sampleRecord() {
  StatisticsRecord record;
  record.cycleNumber = 2;
  record.individuals = 3;
  record.mutationFrequency = 10;
  record.terrainCounts = {0, 1838, 2, 0, 0, 0, 0, 0};
  record.species = 1;
  return record;
}

TEST(StatisticsRecord, WritesTheLogsTwelveLinesByteForByte) {
  const std::string text = statisticsRecordText(sampleRecord());
  const std::string expected =
      " 2 \r\n 3 \r\n 10 \r\n 0 \r\n 1838 \r\n 2 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n";
  EXPECT_EQ(text, expected);
  // Counts the line ends too: a one-digit line takes 5 characters, 10 takes 6 and 1838 takes 8, so
  // ten lines of 5 plus 6 and 8 make 64.
  EXPECT_EQ(text.size(), 64u);
}

// Covers both signs of zero, the sixteen-bit limits, the integers around 2^53, where doubles stop
// holding every whole number, and values such as 2.5 and infinity that are not whole numbers at
// all.
TEST(StatisticsRecord, EachLineIsTheNumberTextAndCrLf) {
  // The quick path for whole values must give exactly what the number text gives.
  const double values[] = {0,
                           -0.0,
                           1,
                           -1,
                           10,
                           -32768,
                           32767,
                           1840,
                           1e15,
                           -1e15,
                           9007199254740991.0,
                           9007199254740992.0,
                           1e300,
                           2.5,
                           -0.25,
                           std::numeric_limits<double>::infinity()};
  for (const double value : values) {
    EXPECT_EQ(statisticsLogLine(value), numberText(value) + "\r\n") << value;
  }
  EXPECT_EQ(statisticsLogLine(-7), "-7 \r\n");
}

TEST(StatisticsRecord, NegativeMutationFrequencyCarriesItsSign) {
  StatisticsRecord record = sampleRecord();
  record.mutationFrequency = -5;
  record.individuals = 0;
  record.species = 0;
  const std::string text = statisticsRecordText(record);
  // The minus sign takes the place of the leading blank, so all three lines are 5 characters long
  // and the first 15 hold exactly those three.
  EXPECT_EQ(text.substr(0, 15), " 2 \r\n 0 \r\n-5 \r\n");
  EXPECT_EQ(text.substr(text.size() - 5), " 0 \r\n");
}

TEST(StatisticsRecord, ValuesComeInLogOrder) {
  StatisticsRecord record;
  record.cycleNumber = 100;
  record.individuals = 101;
  record.mutationFrequency = 102;
  // The eight classes take 103 to 110, between the mutation frequency at 102 and the species at
  // 111, so each value is 100 plus its place in the array and any exchange of two fields is seen.
  for (int k = 0; k < terrainClasses; ++k) record.terrainCounts[std::size_t(k)] = float(103 + k);
  record.species = 111;
  const auto values = recordValues(record);
  for (int line = 0; line < linesPerRecord; ++line)
    EXPECT_EQ(values[std::size_t(line)], 100 + line) << "line " << line + 1;
  EXPECT_EQ(recordFromValues(values), record);
}

// Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and -32768.5 gives -32768, which
// still fits. The range therefore applies to the rounded value, not to the one read.
TEST(StatisticsRecord, ReadValuesGoToTheNearestEvenSixteenBitInteger) {
  const struct {
    double value;
    std::int16_t expected;
  } cases[] = {{2.5, 2},       {3.5, 4},         {-2.5, -2},
               {1838.4, 1838}, {32767.4, 32767}, {-32768.5, -32768}};
  for (const auto& c : cases) {
    std::array<double, linesPerRecord> values{};
    values.fill(c.value);
    // Set after the fill, so the cycle differs from the rest and shows that it keeps its fraction
    // while the others are rounded.
    values[0] = 7.5;
    const StatisticsRecord record = recordFromValues(values);
    EXPECT_EQ(record.cycleNumber, 7.5) << c.value;
    EXPECT_EQ(record.individuals, c.expected) << c.value;
    EXPECT_EQ(record.mutationFrequency, c.expected) << c.value;
    EXPECT_EQ(record.terrainCounts[7], float(c.expected)) << c.value;
    EXPECT_EQ(record.species, c.expected) << c.value;
  }
}

TEST(StatisticsRecord, ValueTooLargeForSixteenBitsIsOverflow) {
  for (int line = 1; line < linesPerRecord; ++line) {
    std::array<double, linesPerRecord> values{};
    // The smallest positive value that overflows: the tie between 32767 and 32768 goes to the even
    // 32768, one past the limit. The other lines stay zero, so only this one can cause the
    // failure.
    values[std::size_t(line)] = 32767.5;
    try {
      recordFromValues(values);
      ADD_FAILURE() << "line " << line + 1 << " accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), failure::overflow) << "line " << line + 1;
    }
  }
}

TEST(StatisticsRecord, CsvHeaderNamesTheTwelveFields) {
  EXPECT_EQ(csvHeaderLine(),
            "cycle,individuals,mutation_frequency,terrain0,terrain1,terrain2,terrain3,terrain4,"
            "terrain5,terrain6,terrain7,species\n");
}

// The cycle is written as a whole number: 12.5 becomes 12, negative zero loses its sign, and 1e16
// is spelled out in full without an exponent.
TEST(StatisticsRecord, CsvLineHoldsWholeNumbersWithoutBlanks) {
  const struct {
    double cycle;
    std::int16_t mutation;
    const char* expected;
  } cases[] = {{2, 10, "2,3,10,0,1838,2,0,0,0,0,0,1\n"},
               {-4, -5, "-4,3,-5,0,1838,2,0,0,0,0,0,1\n"},
               {-0.0, 0, "0,3,0,0,1838,2,0,0,0,0,0,1\n"},
               {12.5, 10, "12,3,10,0,1838,2,0,0,0,0,0,1\n"},
               {1e16, 10, "10000000000000000,3,10,0,1838,2,0,0,0,0,0,1\n"}};
  for (const auto& c : cases) {
    StatisticsRecord record = sampleRecord();
    record.cycleNumber = c.cycle;
    record.mutationFrequency = c.mutation;
    std::string line;
    appendCsvLine(line, record);
    EXPECT_EQ(line, c.expected) << c.cycle;
  }
}

// Infinity has no whole number to write, so the call must throw instead of adding a line.
TEST(StatisticsRecord, CsvCycleThatIsNotFiniteIsOverflow) {
  StatisticsRecord record = sampleRecord();
  record.cycleNumber = std::numeric_limits<double>::infinity();
  std::string line;
  try {
    appendCsvLine(line, record);
    ADD_FAILURE() << "infinite cycle accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::overflow);
  }
}

TEST(StatisticsLine, NumberTextThenCarriageReturnAndLineFeed) {
  struct Case {
    double value;
    const char* line;
  };
  const Case cases[] = {{12, " 12 \r\n"},
                        {0, " 0 \r\n"},
                        {-3, "-3 \r\n"},
                        {1840.0f, " 1840 \r\n"},
                        {100000, " 100000 \r\n"}};
  for (const auto& c : cases) EXPECT_EQ(statisticsLogLine(c.value), c.line) << c.value;
}

}  // namespace
}  // namespace tavo
