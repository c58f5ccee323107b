/*
 * Checks how the genes of a cell are folded into one value: on bare records, through a position of
 * a world, and on a record whose stored length was cut on disk. The last case opens a gene file in
 * a temporary folder and changes it through a second descriptor. It also needs the screen and the
 * keyboard, because a value is shown and a key awaited before the failure comes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "shared/failures.h"
#include "simulator/interactive/simulator.h"
#include "tests/simulator/worldfixture.h"

namespace tavo {
namespace {

using testing::genesOf;

TEST(GeneSum, FoldsEveryByteBackBelow256) {
  struct Case {
    const char* name;
    GeneRecord genes;
    int sum;
  };
  GeneRecord all255{};
  all255.fill(255);
  // Above 255 the sum loses 255, not 256: 200 + 100 = 300 gives 45, and 255 + 1 = 256 gives 1. A
  // sum of 255 stays.
  const Case cases[] = {
      {"empty record", GeneRecord{}, 0},
      {"only byte 20 is 255",
       genesOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}), 255},
      {"twenty bytes of 255", all255, 255},
      {"200 and 100", genesOf({200, 100}), 45},
      {"a single 1 last", genesOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), 1},
      {"255 then 1", genesOf({255, 1}), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(geneSumOf(c.genes.data()), c.sum) << c.name;
  }
}

TEST(GeneSum, ReadsThePositionsCurrentRecord) {
  Simulator sim;
  testing::useMemoryDatabase(sim);
  sim.world.currentGeneration.write(7, genesOf({200, 100}));
  sim.world.nextGeneration.write(8, genesOf({1}));
  EXPECT_EQ(geneSum(sim, 7), 45);
  EXPECT_EQ(geneSum(sim, 8), 0) << "the next generation is not looked at";
}

// Another program can leave a record whose stored string is shorter than the genes.
TEST(GeneSum, ShortRecordShowsTheFirstMissingByteWaitsForAKeyThenFails) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  Simulator sim;
  useGenerations(sim.world, openGeneFile("currdna.dnm", FileLock::none), GeneStore());
  sim.world.currentGeneration.write(10, genesOf({1, 2, 3, 4, 5, 6, 7}));
  const int descriptor = ::open("currdna.dnm", O_WRONLY);
  ASSERT_GE(descriptor, 0);
  // Stored length 6, low byte first. Positions count from 1, so record 10 starts after nine
  // others, and gene 7 is the first one missing.
  const std::uint8_t length[2] = {6, 0};
  ASSERT_EQ(::pwrite(descriptor, length, 2, 9 * recordBytes), 2);
  ::close(descriptor);

  sim.screen.locate(5, 10);
  sim.keyboard.deliverText("xy");
  try {
    geneSum(sim, 10);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::illegalFunctionCall);
  }
  EXPECT_EQ(sim.screen.bellCount(), 1u);
  EXPECT_EQ(sim.screen.rowText(5).substr(9, 3), " 7 ");
  EXPECT_EQ(sim.keyboard.takeKey(), Key::of('y')) << "exactly one key was taken";
}

}  // namespace
}  // namespace tavo
