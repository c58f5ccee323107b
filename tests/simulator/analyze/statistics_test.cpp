/*
 * Checks the shares, means and medians that summarise replicates against tables of worked values.
 * Each table row pairs an input with its expected result, and one loop runs the function over the
 * rows and names the failing one. The cases at the edges matter most: empty input must give no
 * result instead of a zero, and a single value has a mean but no interval.
 */
#include "simulator/analyze/statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo::analyze {
namespace {

// The interval stays within 0 and 1 and keeps a width even when no trial succeeds: 0 of 10 still
// reaches up to 0.27753, and 10 of 10 mirrors it from 1 - 0.27753 = 0.72247.
TEST(Wilson, TableOfShares) {
  struct Case {
    std::size_t successes;
    std::size_t trials;
    double share;
    double low;
    double high;
  };
  // Wilson's 95 % score interval, as the statistics texts tabulate it.
  const std::vector<Case> cases = {
      {8, 20, 0.4, 0.21880, 0.61340}, {0, 10, 0.0, 0.0, 0.27753},       {10, 10, 1.0, 0.72247, 1.0},
      {1, 2, 0.5, 0.09453, 0.90547},  {50, 100, 0.5, 0.40383, 0.59617}, {0, 20, 0.0, 0.0, 0.16113},
  };
  for (const Case& each : cases) {
    const std::string name = std::to_string(each.successes) + " of " + std::to_string(each.trials);
    const auto result = wilson(each.successes, each.trials);
    ASSERT_TRUE(result) << name;
    EXPECT_NEAR(result->share, each.share, 1e-12) << name;
    // The tabulated bounds are rounded to five decimals, hence a wider tolerance than for the
    // share, which is a plain quotient.
    EXPECT_NEAR(result->interval.low, each.low, 5e-5) << name;
    EXPECT_NEAR(result->interval.high, each.high, 5e-5) << name;
  }
  EXPECT_FALSE(wilson(0, 0)) << "no trials";
}

// The half width is t times the standard error. For {1, 3} the deviation is the root of 2, divided
// by the root of 2 values, so the error is 1 and the half width is t itself, 12.7062. Twenty equal
// values have no spread, so their interval shrinks to the mean.
TEST(TInterval, TableOfMeans) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double mean;
    double low;
    double high;
  };
  // t(0.975) is 12.706 for one degree of freedom, 4.303 for two, 2.093 for nineteen.
  const std::vector<Case> cases = {
      {"two values", {1, 3}, 2, 2 - 12.7062, 2 + 12.7062},
      {"three values", {1, 2, 3}, 2, 2 - 4.30265 / 1.7320508, 2 + 4.30265 / 1.7320508},
      {"twenty alike", std::vector<double>(20, 0.5), 0.5, 0.5, 0.5},
      {"twenty of 0 and 1",
       {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
       0.5,
       0.5 - 2.093024 * 0.1147079,
       0.5 + 2.093024 * 0.1147079},
  };
  for (const Case& each : cases) {
    const auto result = meanWithInterval(each.values);
    ASSERT_TRUE(result && result->interval) << each.name;
    EXPECT_NEAR(result->mean, each.mean, 1e-12) << each.name;
    EXPECT_NEAR(result->interval->low, each.low, 1e-4) << each.name;
    EXPECT_NEAR(result->interval->high, each.high, 1e-4) << each.name;
  }
  const auto one = meanWithInterval({0.25});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->mean, 0.25);
  EXPECT_FALSE(one->interval) << "one value has no interval";
  EXPECT_FALSE(meanWithInterval({})) << "no values";
}

// A missing value sorts after every number: {5, none, 1} becomes 1, 5, none with median 5. With
// two of four missing, the middle pair is 2 and none, so there is no median.
TEST(Median, MissingValuesCountAsLargest) {
  struct Case {
    const char* name;
    std::vector<std::optional<double>> values;
    std::optional<double> median;
  };
  const std::vector<Case> cases = {
      {"odd count", {3.0, 1.0, 2.0}, 2.0},
      {"even count", {4.0, 1.0, 2.0, 3.0}, 2.5},
      {"one missing of three", {5.0, std::nullopt, 1.0}, 5.0},
      {"two missing of four", {1.0, std::nullopt, 2.0, std::nullopt}, std::nullopt},
      {"one missing of four", {1.0, std::nullopt, 2.0, 3.0}, 2.5},
      {"none", {}, std::nullopt},
  };
  for (const Case& each : cases) EXPECT_EQ(medianOf(each.values), each.median) << each.name;
}

}  // namespace
}  // namespace tavo::analyze
