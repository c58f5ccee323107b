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
  } cases[] = {{"inside stays", 7, {0, 7}, 7},     {"above wraps", 8, {0, 7}, 0},
               {"far above", 1001, {1, 1000}, 1},  {"below wraps", 0, {1, 100}, 100},
               {"negative", -1, {0, 3}, 3},        {"large", 2147483647, {0, 1}, 1}};
  for (const auto& testCase : cases) {
    RandomSource random;
    random.scriptCyclic({testCase.value});
    EXPECT_EQ(random.draw(testCase.range.first, testCase.range.second), testCase.expected) << testCase.what;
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
