// The names of the files a run writes at a cycle.

#include "simulator/runfiles/cyclename.h"

#include <gtest/gtest.h>

namespace tavo::testing {
namespace {

TEST(CycleName, CycleNumbersFillTheirPlaceholder) {
  EXPECT_EQ(nameForCycle("snap-{cycle}.sav", 1000), "snap-1000.sav");
  EXPECT_EQ(nameForCycle("{cycle}/{cycle}", 7), "7/7");
  EXPECT_EQ(nameForCycle("{cycle", 7), "{cycle");
  EXPECT_EQ(nameForCycle("plain.sav", 7), "plain.sav");
}

}  // namespace
}  // namespace tavo::testing
