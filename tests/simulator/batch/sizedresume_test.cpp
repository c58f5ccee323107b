// The saves of a world of another size than the classic one: a run resumed from its checkpoint
// writes the unbroken run's saves, byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/simulator/batch/batchtest.h"

namespace tavo::testing {
namespace {

// Checkpoints every 50 cycles with events and a lineage; the resumed run's last save and its
// diversity are the unbroken run's, so a run may be stopped and resumed any number of times.
TEST_F(BatchTest, ASizedRunResumedFromACheckpointWritesTheUnbrokenRunsSave) {
  std::filesystem::create_directory(folder / "whole");
  folder.make("run.events", "0 cell 3,5 gress.cel\n90 mutation 5\n200 cell 38,2 gress.cel\n");
  const std::string run =
      " --events run.events --every 50 --phylogeny-all --phylogeny p.csv --quiet";
  const std::string world = "--size 40x120 --cell 20,100=gress.cel --mutation 20 --seed 7";
  const Finished whole = tavo("batch " + world + run + " --cycles 300 --save whole/end.sav" +
                              " --diversity whole/d.csv");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const Finished first =
      tavo("batch " + world + run + " --cycles 150 --save half.sav --diversity d.csv");
  ASSERT_EQ(first.status, 0) << first.err;
  const auto half = readStatusFile(folder.file("half.sav"));
  ASSERT_TRUE(half);
  EXPECT_EQ(half->size, (WorldSize{40, 120}));
  EXPECT_EQ(half->cycleNumber, 151);
  EXPECT_FALSE(half->lineage.empty() || half->schedule.empty() || !half->generator);
  const Finished rest = tavo("batch --load half.sav --append --cycles 150 --save end.sav" + run +
                             " --diversity d.csv");
  ASSERT_EQ(rest.status, 0) << rest.err;
  const std::string end = folder.read("end.sav");
  EXPECT_EQ(end.substr(0, 8), "TAVOSIZE");
  EXPECT_EQ(end, folder.read("whole/end.sav"));
  EXPECT_EQ(folder.read("d.csv"), folder.read("whole/d.csv"));
}

}  // namespace
}  // namespace tavo::testing
