#include "simulator/interactive/paceladder.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

TEST(Pace, PlusAndMinusStepThroughTheLadder) {
  const struct {
    int from;
    int faster;
    int slower;
  } cases[] = {
      {0, 0, 1000},  // as fast as possible: + stays, - comes down to 1000
      {1000, 0, 500},
      {500, 1000, 200},
      {20, 50, 10},
      {2, 5, 1},
      {1, 2, 1},
      // From a pace between two steps, to the next step up or down.
      {30, 50, 20},
      {999, 1000, 500},
      {3, 5, 2},
      {7, 10, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fasterPace({c.from}).cyclesPerSecond, c.faster) << "+ from " << c.from;
    EXPECT_EQ(slowerPace({c.from}).cyclesPerSecond, c.slower) << "- from " << c.from;
  }
}

TEST(Pace, TheTextNamesThePaceAndNothingAtTheDefault) {
  EXPECT_EQ(paceText({0}), "");
  EXPECT_EQ(paceText({20}), "Tempo: 20/s");
  EXPECT_EQ(paceText({1000}), "Tempo: 1000/s");
}

}  // namespace
}  // namespace tavo
