/*
 * Pins how numbers become text, how doubles round and narrow to 16 bits, and how text becomes
 * numbers, frequencies, map places and world sizes, using tables of inputs with their expected
 * results. The readers come in two manners: readLeadingNumber and readLogLine take what they can
 * and give 0 when nothing is readable, while readReply, decimalNumber and the readers after it
 * refuse a text for one stray character. A refusal shows as a thrown Failure from toInt16, as a
 * status in a Reply, or as an empty optional. The tests share no state, so their order does not
 * matter.
 */
#include "shared/numbers.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "shared/failures.h"

namespace tavo {
namespace {

// The first position belongs to the sign: a blank for zero and above, a minus below. -0.0 must
// print as " 0 ", so the sign bit alone may not decide, and 1e20, too large for a 64-bit integer,
// must still come out in plain digits without an exponent.
TEST(NumberText, SignDigitsAndOneBlank) {
  // The literal -9007199254740993.0 has no double of its own; it already becomes -9007199254740992
  // when compiled, which is why that row expects a last digit of 2.
  const std::pair<double, const char*> cases[] = {
      {0, " 0 "},
      {-0.0, " 0 "},
      {12, " 12 "},
      {-3, "-3 "},
      {1838, " 1838 "},
      {-32768, "-32768 "},
      {4294967296.0, " 4294967296 "},
      {9007199254740992.0, " 9007199254740992 "},  // 2^53, the last exactly held run of integers
      {-9007199254740993.0, "-9007199254740992 "},
      {1e20, " 100000000000000000000 "},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(numberText(value), text) << "value " << value;
  }
}

// Same sign position as numberText but nothing after the digits: 12 gives three characters here
// and four there.
TEST(SignedDigits, NoTrailingBlank) {
  EXPECT_EQ(signedDigits(12), " 12");
  EXPECT_EQ(signedDigits(-3), "-3");
  EXPECT_EQ(signedDigits(0), " 0");
}

// A tie goes to the even side whatever the sign: 2.5 to 2, 3.5 to 4, -2.5 to -2. 1e300 must come
// back unchanged, so the rounding cannot pass through an integer type.
TEST(NearestEven, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, double> cases[] = {
      {2.5, 2}, {3.5, 4},  {-2.5, -2}, {-3.5, -4}, {0.5, 0},         {1.5, 2},       {2.4, 2},
      {2.6, 3}, {-0.4, 0}, {7.5, 8},   {6.5, 6},   {32767.5, 32768}, {1e300, 1e300},
  };
  for (const auto& [value, rounded] : cases) {
    // Doubles compare with ==, so a result of -0.0 for -0.4 also matches the expected 0.
    EXPECT_EQ(nearestEven(value), rounded) << "value " << value;
  }
}

// Because rounding comes first, the two ends differ: -32768.5 is a tie that goes to the even
// -32768 and fits, while 32767.5 goes to the even 32768 and overflows. A range check on the
// unrounded value would refuse -32768.5.
TEST(ToInt16, RoundsThenChecksTheRange) {
  const std::pair<double, int> accepted[] = {
      {32767, 32767}, {32767.4, 32767}, {-32768, -32768}, {-32768.5, -32768}, {2.5, 2}, {-1, -1},
  };
  for (const auto& [value, result] : accepted) {
    EXPECT_EQ(toInt16(value), result) << "value " << value;
  }
  // NaN compares false with every bound, so a check that asks whether the value is below the
  // lowest or above the highest would let it through; the last row guards against that.
  const double overflowing[] = {
      32767.5,
      32768,
      -32768.6,
      -32769,
      1e300,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  for (const double value : overflowing) {
    try {
      toInt16(value);
      // Reached when toInt16 returns instead of throwing; it records the failure and lets the loop
      // go on to the remaining values.
      ADD_FAILURE() << "no overflow for " << value;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), failure::overflow) << "value " << value;
    }
  }
}

// A text and the number expected from it, for the two lenient readers. They have no way to report
// a refusal, so unreadable text and a real zero both appear as 0.
struct ReaderCase {
  const char* text = "";
  double value = 0;
};

// The longest leading part that forms a number counts. An exponent needs at least one digit, so
// "1e+" is 1 while "25e-1" is 2.5; a blank after the sign leaves no number, so "- 5" is 0; "0x10"
// stops at the x and is 0.
TEST(ReadLeadingNumber, StopsWhereTheNumberStops) {
  // The last two rows carry an exponent too large for a signed 64-bit integer. It must not wrap
  // round: with 1 in front the result is infinity, with 0 in front it stays 0.
  const ReaderCase cases[] = {
      {"", 0},
      {"abc", 0},
      {"25", 25},
      {"25abc", 25},
      {"  2.5", 2.5},
      {"3.5", 3.5},
      {"-7", -7},
      {"+7", 7},
      {" -7x", -7},
      {".5", 0.5},
      {"5.", 5},
      {"1e3x", 1000},
      {"1E3", 1000},
      {"1e+2", 100},
      {"25e-1", 2.5},
      {"1e", 1},
      {"1e+", 1},
      {"2ex", 2},
      {"1.2.3", 1.2},
      {"-", 0},
      {".", 0},
      {"- 5", 0},
      {"2 5", 2},
      {"0x10", 0},
      {"12,5", 12},
      {"\t9", 9},
      {"007", 7},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"-1e400", -std::numeric_limits<double>::infinity()},
      {"1e-400", 0},
      {"1e99999999999999999999", std::numeric_limits<double>::infinity()},
      {"0e99999999999999999999", 0},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(readLeadingNumber(text), value) << "text \"" << text << "\"";
  }
}

// The range can be left without any exponent: 400 nines are about 1e400, above the largest double
// of about 1.8e308, and the second text is 1e-401, below the smallest. They end as infinity and 0,
// not as a failure.
TEST(ReadLeadingNumber, ManyDigitsBeyondDoubleRange) {
  EXPECT_EQ(readLeadingNumber(std::string(400, '9')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(readLeadingNumber("0." + std::string(400, '0') + "1"), 0);
}

// Blanks inside a number vanish too: " 1 8 3 8 " is 1838 and "1 e 3" is 1000, where
// readLeadingNumber would stop at 1. Other characters still end the number, so "12,5" is 12, and a
// carriage return at the end of the line does no harm.
TEST(ReadLogLine, BlanksAndTabsIgnoredEverywhere) {
  const ReaderCase cases[] = {
      {"", 0},         {" 2 ", 2},      {" 1 8 3 8 ", 1838}, {"-7", -7},
      {"- 7", -7},     {"\t1\t2 ", 12}, {" 10 x", 10},       {"abc", 0},
      {"1 e 3", 1000}, {" 2.5 ", 2.5},  {"12,5", 12},        {"  ", 0},
      {"-", 0},        {" 7\r", 7},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(readLogLine(text), value) << "line \"" << text << "\"";
  }
}

// Blanks may surround the number but not split it, and an empty line is an accepted 0. Fractions
// round half to even as in toInt16, so "7.5" gives 8 and "6.5" gives 6.
TEST(ReadReply, OneNumberAndNothingElse) {
  struct Case {
    const char* line = "";
    ReplyStatus status = ReplyStatus::accepted;
    int value = 0;
  };
  constexpr auto ok = ReplyStatus::accepted;
  constexpr auto redo = ReplyStatus::redoFromStart;
  constexpr auto over = ReplyStatus::overflow;
  // Form is judged apart from size: "1e400" is well formed and reports overflow, while "1e", which
  // readLeadingNumber takes as 1, asks for a redo.
  const Case cases[] = {
      {"", ok, 0},        {"   ", ok, 0},       {"5", ok, 5},           {"  17  ", ok, 17},
      {"\t3", ok, 3},     {"-1", ok, -1},       {"+4", ok, 4},          {"7.5", ok, 8},
      {"6.5", ok, 6},     {"-2.5", ok, -2},     {"1e2", ok, 100},       {".5", ok, 0},
      {"255", ok, 255},   {"32767", ok, 32767}, {"-32768", ok, -32768}, {"32767.4", ok, 32767},
      {"32768", over, 0}, {"-32769", over, 0},  {"32767.5", over, 0},   {"1e400", over, 0},
      {"1e5", over, 0},   {"abc", redo, 0},     {"5x", redo, 0},        {"1 2", redo, 0},
      {"1,2", redo, 0},   {"&H10", redo, 0},    {"0x10", redo, 0},      {"-", redo, 0},
      {".", redo, 0},     {"1e", redo, 0},      {"- 1", redo, 0},       {"1.2.3", redo, 0},
  };
  for (const auto& [line, status, value] : cases) {
    const Reply reply = readReply(line);
    EXPECT_EQ(reply.status, status) << "line \"" << line << "\"";
    // Checked for refused lines as well: the value stays 0 on redo and on overflow.
    EXPECT_EQ(reply.value, value) << "line \"" << line << "\"";
  }
}

// The largest value is itself allowed, and a leading zero is refused except in "0" alone, so each
// number has a single spelling.
TEST(Numbers, DecimalNumbersAreDigitsOnlyUpToTheLargest) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {{"0", 0},
               {"7", 7},
               {"99", 99},
               {"100", std::nullopt},
               {"", std::nullopt},
               {"07", std::nullopt},
               {"-1", std::nullopt},
               {"1 ", std::nullopt},
               {"+1", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(decimalNumber(c.text, 99), c.value) << '"' << c.text << '"';
  // UINT64_MAX is 18446744073709551615. One more would wrap to 0 in 64 bits, so the limit has to
  // be tested before the last digit is added.
  EXPECT_EQ(decimalNumber("18446744073709551615", UINT64_MAX), UINT64_MAX);
  EXPECT_EQ(decimalNumber("18446744073709551616", UINT64_MAX), std::nullopt);
  // A largest value below 9: a digit above it is refused, never wrapped round.
  EXPECT_EQ(decimalNumber("5", 5), 5u);
  EXPECT_EQ(decimalNumber("6", 5), std::nullopt);
  EXPECT_EQ(decimalNumber("9", 0), std::nullopt);
  EXPECT_EQ(decimalNumber("0", 0), 0u);
}

// What M takes, as the command line, events files and tavo analyze read it.
TEST(Numbers, AMutationFrequencyIsASixteenBitDecimal) {
  // A minus is allowed, a plus is not part of these cases. The magnitude may reach 32768 after a
  // minus but 32767 without one, and "-0" is plain 0.
  const struct {
    const char* text;
    std::optional<std::int16_t> frequency;
  } cases[] = {{"10", 10},
               {"0", 0},
               {"-300", -300},
               {"32767", 32767},
               {"-32768", -32768},
               {"32768", std::nullopt},
               {"-32769", std::nullopt},
               {"-0", 0},
               {"-", std::nullopt},
               {"", std::nullopt},
               {"010", std::nullopt},
               {"1e3", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(mutationFrequencyIn(c.text), c.frequency) << '"' << c.text << '"';
  }
}

// ROW,COL within the world's rows and columns: the classic world's and others.
TEST(Numbers, AMapPlaceIsRowCommaColumnWithinTheWorld) {
  // "5,10" is a place in the classic world but not here, which shows that the limits come from the
  // size passed in.
  const WorldSize small{5, 9};
  const WorldSize wide{1, largestSide};
  const struct {
    const char* text;
    WorldSize size;
    int row;  // 0: no place
    int column;
  } cases[] = {
      {"1,1", classicSize, 1, 1},   {"23,80", classicSize, 23, 80}, {"5,10", classicSize, 5, 10},
      {"24,1", classicSize, 0, 0},  {"1,81", classicSize, 0, 0},    {"0,5", classicSize, 0, 0},
      {"5,0", classicSize, 0, 0},   {"5", classicSize, 0, 0},       {"5,10,2", classicSize, 0, 0},
      {" 5,10", classicSize, 0, 0}, {"05,10", classicSize, 0, 0},   {",", classicSize, 0, 0},
      {"5,9", small, 5, 9},         {"6,9", small, 0, 0},           {"5,10", small, 0, 0},
      {"23,80", small, 0, 0},       {"1,10000", wide, 1, 10000},    {"2,1", wide, 0, 0},
      {"1,10001", wide, 0, 0},      {"1,1", WorldSize{1, 1}, 1, 1}, {"1,2", WorldSize{1, 1}, 0, 0}};
  for (const auto& c : cases) {
    const std::optional<MapPlace> place = mapPlaceIn(c.text, c.size);
    // Row 0 can mark a refusal because real rows start at 1. ASSERT leaves the test at the first
    // mismatch, before an empty optional could be mistaken for a place.
    ASSERT_EQ(place.has_value(), c.row != 0)
        << c.text << " in " << c.size.rows << "x" << c.size.columns;
    if (place) {
      EXPECT_EQ(place->row, c.row) << c.text;
      EXPECT_EQ(place->column, c.column) << c.text;
    }
  }
  EXPECT_EQ(mapPlaceBounds(classicSize), "ROW 1 to 23 and COL 1 to 80");
  EXPECT_EQ(mapPlaceBounds(small), "ROW 1 to 5 and COL 1 to 9");
}

// ROWSxCOLUMNS: each side 1 to 10,000 in decimalNumber's digits, at most 2^24 positions.
TEST(Numbers, AWorldSizeIsRowsByColumnsWithinTheBounds) {
  // Both sides can be in range and the product still too large: 10000x1677 is 16,770,000 positions
  // and passes, 10000x1678 is 16,780,000 and exceeds 16,777,216. 4096x4096 meets that limit
  // exactly.
  const struct {
    const char* text;
    int rows;  // 0: no size
    int columns;
  } cases[] = {{"23x80", 23, 80},
               {"5x9", 5, 9},
               {"1x1", 1, 1},
               {"300x300", 300, 300},
               {"10000x1677", 10000, 1677},
               {"1677x10000", 1677, 10000},
               {"4096x4096", 4096, 4096},
               {"1x10000", 1, 10000},
               {"10000x1", 10000, 1},
               {"10000x1678", 0, 0},
               {"4097x4096", 0, 0},
               {"10001x1", 0, 0},
               {"1x10001", 0, 0},
               {"0x5", 0, 0},
               {"5x0", 0, 0},
               {"05x9", 0, 0},
               {"5X9", 0, 0},
               {"5x9x2", 0, 0},
               {"5*9", 0, 0},
               {"x9", 0, 0},
               {"5x", 0, 0},
               {"x", 0, 0},
               {"", 0, 0},
               {" 5x9", 0, 0},
               {"5x9 ", 0, 0},
               {"-5x9", 0, 0},
               {"+5x9", 0, 0},
               {"5,9", 0, 0},
               {"99999999999999999999x1", 0, 0}};
  for (const auto& c : cases) {
    const std::optional<WorldSize> size = worldSizeIn(c.text);
    ASSERT_EQ(size.has_value(), c.rows != 0) << '"' << c.text << '"';
    if (size) {
      EXPECT_EQ(*size, (WorldSize{c.rows, c.columns})) << c.text;
    }
  }
  EXPECT_EQ(worldSizeBounds(),
            "ROWSxCOLUMNS with each side 1 to 10000 and at most 16777216 positions");
}

}  // namespace
}  // namespace tavo
