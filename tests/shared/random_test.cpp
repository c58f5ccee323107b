#include "shared/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tavo {
namespace {

using Range = std::pair<int, int>;

// Pearson's statistic of `draws` draws from low to high against the uniform distribution.
double chiSquare(RandomSource& random, int low, int high, int draws) {
  std::vector<int> counts(high - low + 1, 0);
  for (int k = 0; k < draws; ++k) ++counts[random.draw(low, high) - low];
  const double expected = static_cast<double>(draws) / static_cast<double>(counts.size());
  double statistic = 0;
  for (const int count : counts) statistic += (count - expected) * (count - expected) / expected;
  return statistic;
}

TEST(RandomSource, DrawsAreUniform) {
  // The limits lie far in the tail (p below one in a million), so an honest source never
  // fails them, while a source with modulo bias or a stuck seed does.
  RandomSource random;
  EXPECT_LT(chiSquare(random, 1, 4, 40000), 35.0) << "1 to 4, 3 degrees of freedom";
  EXPECT_LT(chiSquare(random, 1, 100, 100000), 200.0) << "1 to 100, 99 degrees of freedom";
  EXPECT_LT(chiSquare(random, 0, 3, 40000), 35.0) << "0 to 3";
}

TEST(RandomSource, ConsecutiveDrawsDiffer) {
  RandomSource random;
  int repeats = 0;
  for (int k = 0; k < 1000; ++k) {
    if (random.draw(1, 1000000) == random.draw(1, 1000000)) ++repeats;
  }
  EXPECT_LT(repeats, 5);
}

TEST(RandomSource, RangeEdges) {
  RandomSource random;
  for (int k = 0; k < 100; ++k) {
    EXPECT_EQ(random.draw(7, 7), 7);
    const int wide = random.draw(INT_MIN, INT_MAX);
    EXPECT_TRUE(wide >= INT_MIN && wide <= INT_MAX);
    const int pair = random.draw(-1, 0);
    EXPECT_TRUE(pair == -1 || pair == 0) << pair;
  }
  EXPECT_THROW(random.draw(5, 4), std::invalid_argument);
}

TEST(RandomSource, ScriptedDrawsComeInOrder) {
  RandomSource random;
  random.script({3, 1, 100});
  EXPECT_TRUE(random.scripted());
  EXPECT_EQ(random.scriptedLeft(), 3u);
  EXPECT_EQ(random.draw(1, 4), 3);
  EXPECT_EQ(random.draw(0, 1), 1);
  EXPECT_EQ(random.draw(1, 100), 100);
  EXPECT_EQ(random.scriptedLeft(), 0u);
  EXPECT_EQ(random.requested(), (std::vector<Range>{{1, 4}, {0, 1}, {1, 100}}));
  EXPECT_THROW(random.draw(1, 4), std::logic_error) << "past the end";

  random.script({2});
  EXPECT_TRUE(random.requested().empty()) << "a new script starts a new record";
}

TEST(RandomSource, ScriptedDrawOutsideTheRangeIsATestFault) {
  const struct {
    const char* what;
    int value;
    Range range;
  } cases[] = {{"above", 5, {1, 4}}, {"below", 0, {1, 4}}, {"zero in 1 to 100", 0, {1, 100}}};
  for (const auto& testCase : cases) {
    RandomSource random;
    random.script({testCase.value});
    EXPECT_THROW(random.draw(testCase.range.first, testCase.range.second), std::logic_error)
        << testCase.what;
  }
}

TEST(RandomSource, CyclicScriptComesRound) {
  RandomSource random;
  random.scriptCyclic({1, 2});
  std::vector<int> drawn;
  for (int k = 0; k < 5; ++k) drawn.push_back(random.draw(1, 2));
  EXPECT_EQ(drawn, (std::vector<int>{1, 2, 1, 2, 1}));
  random.scriptCyclic({});
  EXPECT_THROW(random.draw(1, 2), std::logic_error) << "an empty cycle has nothing to give";
}

TEST(RandomSource, CyclicScriptFoldsValuesIntoTheRangeAsked) {
  const struct {
    const char* what;
    int value;
    Range range;
    int expected;
  } cases[] = {{"inside stays", 7, {0, 7}, 7},    {"above wraps", 8, {0, 7}, 0},
               {"far above", 1001, {1, 1000}, 1}, {"below wraps", 0, {1, 100}, 100},
               {"negative", -1, {0, 3}, 3},       {"large", 2147483647, {0, 1}, 1}};
  for (const auto& testCase : cases) {
    RandomSource random;
    random.scriptCyclic({testCase.value});
    EXPECT_EQ(random.draw(testCase.range.first, testCase.range.second), testCase.expected)
        << testCase.what;
  }
}

TEST(TimeSeededDraw, CountsItsDrawsAndKeepsTheLocalTimeOfItsSecond) {
  SeedState seed;
  seed.counter = 41;
  const int value = timeSeededDraw(1, 6, seed);
  EXPECT_TRUE(value >= 1 && value <= 6);
  EXPECT_EQ(seed.counter, 42u);
  std::tm local{};
  const std::time_t second = seed.epochSecond;
  ::localtime_r(&second, &local);
  EXPECT_EQ(seed.secondsSinceMidnight,
            static_cast<std::uint64_t>((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec));
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

std::vector<int> firstDraws(RandomSource random, int count) {
  std::vector<int> draws;
  for (int k = 0; k < count; ++k) draws.push_back(random.draw(1, 100));
  return draws;
}

TEST(SeededSource, TheSameSeedGivesTheSameDrawsEverywhere) {
  // Pinned values: PCG32 and our own range mapping, so they may never change with a compiler,
  // a standard library or a machine. A change here breaks every saved experiment.
  EXPECT_EQ(firstDraws(RandomSource::seeded(42), 8),
            (std::vector<int>{77, 42, 45, 27, 96, 41, 80, 84}));
  EXPECT_EQ(firstDraws(RandomSource::seeded(42), 50), firstDraws(RandomSource::seeded(42), 50));
  EXPECT_NE(firstDraws(RandomSource::seeded(42), 50), firstDraws(RandomSource::seeded(43), 50));
  EXPECT_EQ(RandomSource::seeded(1).source(), DrawSource::seeded);
  EXPECT_FALSE(RandomSource{}.generator().has_value()) << "the clock has no state to save";
}

TEST(SeededSource, ResumesExactlyWhereItsSavedStateStood) {
  RandomSource original = RandomSource::seeded(7);
  for (int k = 0; k < 1000; ++k) original.draw(0, 3);
  const GeneratorState saved = *original.generator();
  RandomSource resumed = RandomSource::resumed(saved);
  EXPECT_EQ(resumed.generator(), saved);
  EXPECT_EQ(firstDraws(resumed, 100), firstDraws(original, 100));
}

TEST(SeededSource, DrawsAreUniform) {
  RandomSource random = RandomSource::seeded(2026);
  EXPECT_LT(chiSquare(random, 1, 4, 40000), 35.0) << "1 to 4";
  EXPECT_LT(chiSquare(random, 1, 1000, 200000), 1200.0) << "1 to 1000, 999 degrees of freedom";
  EXPECT_LT(chiSquare(random, 0, 7, 40000), 45.0) << "0 to 7";
}

TEST(RangeMapping, RejectsTheValuesThatWouldFavourLowResults) {
  // For a range of 3, 2^32 mod 3 = 1 value must be drawn again: 0, whose product's low half is
  // 0. The next value, the largest, maps to the top of the range.
  std::vector<std::uint32_t> values = {0, 0xFFFFFFFFu};
  std::size_t next = 0;
  EXPECT_EQ(drawInRange(1, 3, [&] { return values.at(next++); }), 3);
  EXPECT_EQ(next, 2u);
  // A value whose product lies above the rejection zone is taken at once.
  values = {0x80000000u};
  next = 0;
  EXPECT_EQ(drawInRange(0, 3, [&] { return values.at(next++); }), 2);
  EXPECT_EQ(next, 1u);
}

}  // namespace
}  // namespace tavo
