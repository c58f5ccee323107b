/*
 * Checks that plus and minus keys change the pace as they arrive, that row 25 shows a chosen pace
 * right-aligned, and that other keys stay queued.
 */
#include "simulator/interactive/pacedwait.h"

#include <gtest/gtest.h>

#include "simulator/interactive/cycle.h"
#include "tests/simulator/worldfixture.h"

namespace tavo {
namespace {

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
  // From 1000 the two minuses step to 500 and 200, then the plus returns to 500; no cycle runs
  // before row 25 is checked again.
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
  // Column 70 counts from 1, so the text starts at offset 69.
  EXPECT_EQ(sim.screen.rowText(25).substr(69, 9), "untouched");
}

}  // namespace
}  // namespace tavo
