// The names of a run's outputs carry its number and seed, so that the runs of a sweep write
// files of their own into one folder.

#include <gtest/gtest.h>

#include <string>

#include "tests/simulator/batch/batchtest.h"

namespace tavo::testing {
namespace {

using RunNames = BatchTest;

TEST_F(RunNames, EveryOutputNameTakesTheRunAndTheSeed) {
  const std::string outputs =
      " --log 'r{run}-s{seed}.log' --csv 'r{run}.csv' --save 'r{run}-{seed}.sav'"
      " --manifest 'r{run}.json' --phylogeny 'r{run}.phy' --newick 'r{run}.nwk'"
      " --diversity 'r{run}.div' --abundance 'r{run}.ab' --population 'r{run}-{cycle}.pop'";
  for (const char* run : {"0", "3"}) {
    const Finished done = tavo(std::string("batch --cycles 12 --seed 77 --cell 12,40=gress.cel ") +
                               "--quiet --run " + run + outputs);
    ASSERT_EQ(done.status, 0) << done.err;
    const std::string r = std::string("r") + run;
    for (const std::string& name : {r + "-s77.log", r + ".csv", r + "-77.sav", r + ".json",
                                    r + ".phy", r + ".nwk", r + ".div", r + ".ab", r + "-13.pop"}) {
      EXPECT_TRUE(folder.exists(name)) << name;
    }
  }
  // Without --run the number is 0, and two runs of other numbers never meet on a name.
  const Finished plain = tavo("batch --cycles 5 --seed 1 --quiet --log 'p{run}.log'");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(folder.exists("p0.log"));
}

TEST_F(RunNames, ASeedInANameNeedsTheSeed) {
  const Finished done = tavo("batch --cycles 5 --quiet --log 'x{seed}.log'");
  EXPECT_EQ(done.status, 2);
  EXPECT_NE(done.err.find("{seed} in x{seed}.log needs --seed"), std::string::npos) << done.err;
  EXPECT_FALSE(folder.exists("x{seed}.log"));
  EXPECT_EQ(tavo("batch --cycles 5 --quiet --run -1 --log a.log").status, 2);
}

}  // namespace
}  // namespace tavo::testing
