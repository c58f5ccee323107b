/*
 * Checks the pace of the cycles: the steps between paces, the text that names one, and the + and -
 * keys while the simulator runs. takePaceKeys makes the keyboard handle those two keys on
 * delivery, and the pace then shows at the right end of row 25.
 */
#include "simulator/pace.h"

#include <gtest/gtest.h>

#include "simulator/cycle.h"
#include "simulator/pacing.h"
#include "tests/simulator/worldfixture.h"

namespace tavo {
namespace {

// 0 means no limit and stands above 1000, so + from 1000 gives 0. At the slow end 1 stays 1. A
// pace between two steps goes to the nearest step in the wanted direction: 30 becomes 50 or 20.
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

struct PacingTest : ::testing::Test {
  PacingTest() {
    testing::useMemoryDatabase(sim);
    sim.world.cycleNumber = 1;
    takePaceKeys(sim);
  }
  Simulator sim;
};

TEST_F(PacingTest, PlusAndMinusWhileCyclesRunChangeThePaceShownOnRow25) {
  sim.keyboard.deliverText("-");
  EXPECT_EQ(sim.pace.cyclesPerSecond, 1000);
  runCycle(sim);
  EXPECT_EQ(sim.screen.rowText(25).substr(67), "Tempo: 1000/s") << "ends in column 80";
  // From 1000 the keys lead to 500, 200 and back to 500. No cycle runs in between, so the keys
  // themselves must redraw the text.
  sim.keyboard.deliverText("--+");
  EXPECT_EQ(sim.pace.cyclesPerSecond, 500);
  EXPECT_EQ(sim.screen.rowText(25).substr(65), "   Tempo: 500/s")
      << "a shorter text leaves no remnant";
  EXPECT_FALSE(sim.keyboard.hasKey()) << "the pace keys are taken, not queued for the console";
  sim.keyboard.deliverText("x");
  EXPECT_TRUE(sim.keyboard.hasKey()) << "other keys wait for the console";
}

TEST_F(PacingTest, AtTheDefaultPaceRow25IsAsItAlwaysWas) {
  sim.screen.locate(25, 70);
  sim.screen.write("untouched");
  runCycle(sim);
  EXPECT_EQ(sim.screen.rowText(25).substr(69, 9), "untouched");
}

}  // namespace
}  // namespace tavo
