/*
 * Checks the figures a census gives: how many distinct records live in a world and how many
 * positions each terrain class has. The fixture tests set up cells or a map by hand and compare
 * with numbers worked out beforehand. The SpeciesTally tests run hundreds of seeded cycles instead
 * and hold the tally that is carried from cycle to cycle against a count made anew from the
 * records. In those the order matters: the kept figure has to be read before anything that may
 * bring the tally up to date.
 */
#include "simulator/core/census.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "simulator/core/engine.h"
#include "tests/simulator/core/worldfixture.h"
#include "tests/support/testseed.h"

namespace tavo {
namespace {

using testing::genesOf;
using testing::putCell;

struct CensusTest : ::testing::Test {
  CensusTest() { useCompactGenerations(world); }

  World world;
};

TEST_F(CensusTest, SpeciesAreDistinctNonEmptyRecordsOnAllTwentyBytes) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, GeneRecord>> cells;
    int species;
  };
  const GeneRecord a =
      genesOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
  // Differs from a in its last byte alone, 21 for 20, so a comparison that stopped after nineteen
  // bytes would see one species.
  GeneRecord lastByteDiffers = a;
  lastByteDiffers[19] = 21;
  // Same gene sum as a, other genes: still another species.
  GeneRecord sameSum = a;
  std::swap(sameSum[0], sameSum[1]);
  const Case cases[] = {
      {"no cell", {}, 0},
      {"one cell", {{1840, a}}, 1},
      {"three cells alike", {{1, a}, {900, a}, {1840, a}}, 1},
      {"records differing in byte 20", {{1, a}, {2, lastByteDiffers}}, 2},
      {"records with the same gene sum", {{1, a}, {2, sameSum}}, 2},
  };
  for (const auto& c : cases) {
    // One world serves all cases, so each starts on generations of its own; cells left from the
    // case before would add to the count.
    useCompactGenerations(world);
    for (const auto& [position, genes] : c.cells) putCell(world, position, genes);
    EXPECT_EQ(CountSpecies(world), c.species) << c.name;
    // The call above also leaves its result in the world, and the two must agree.
    EXPECT_EQ(world.speciesCount, c.species) << c.name;
  }
}

TEST_F(CensusTest, FullWorldsCountExactly) {
  // Every position holds a cell of one of two records.
  for (int position = 1; position <= classicPositions; ++position) {
    // Odd positions hold 7 and even ones 8, so neighbours always differ.
    putCell(world, position, genesOf({position % 2 ? 7 : 8}));
  }
  EXPECT_EQ(CountSpecies(world), 2);

  // Every position its own record, many of them sharing a gene sum.
  for (int position = 1; position <= classicPositions; ++position) {
    // The first two genes spell the position in base 256, which makes each record unique: 300
    // gives 44 and 1, 1840 gives 48 and 7. Positions 1 and 256 both have the gene sum 2. The cells
    // of the first round are overwritten, and a 7 or 8 record still counted would push the result
    // above the number of positions.
    putCell(world, position, genesOf({position % 256, position / 256, 1}));
  }
  EXPECT_EQ(CountSpecies(world), classicPositions);
}

TEST_F(CensusTest, TerrainClassesCountDigitsZeroToSeven) {
  struct Case {
    const char* name;
    std::string map;
    std::array<float, 8> counts;
  };
  std::string mixed(classicPositions, '1');
  // Class 0 gets the "0" and also "x" and "-", which are no digits: 3 in all. The "7" makes 1 in
  // class 7, "8" and "9" count nowhere, and 1834 of the 1840 positions keep their "1".
  mixed.replace(0, 6, "089x7-");
  // 1840 is a multiple of ten, so the map ends at exactly full length with 184 of each digit; the
  // 368 positions with 8 or 9 are in no class.
  std::string everyDigit;
  while (everyDigit.size() < std::size_t{classicPositions}) everyDigit += "0123456789";
  const Case cases[] = {
      {"start-up map", std::string(classicPositions, '1'), {0, 1840, 0, 0, 0, 0, 0, 0}},
      {"8, 9 in no class, others in 0", mixed, {3, 1834, 0, 0, 0, 0, 0, 1}},
      {"every digit in turn", everyDigit, {184, 184, 184, 184, 184, 184, 184, 184}},
      {"short map: the rest in class 0", std::string(40, '6'), {1800, 0, 0, 0, 0, 0, 40, 0}},
      {"longer map: the tail is not counted",
       std::string(classicPositions, '2') + "333",
       {0, 0, 1840, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    world.map = c.map;
    EXPECT_EQ(terrainCounts(world), c.counts) << c.name;
  }
}

// The tally the commit keeps must always say what a fresh count of the records says.
TEST(SpeciesTally, KeptByTheCommitItAgreesWithAFreshCount) {
  const std::uint64_t seed = testing::testSeed(20261223);
  SCOPED_TRACE(testing::seedText(seed));
  World world;
  useCompactGenerations(world);
  world.random = RandomSource::seeded(seed);
  world.mutationFrequency = 200;  // many species, born and dying
  const GeneRecord grass =
      testing::genesOf({0, 2, 2, 0, 0, 0, 0, 0, 1, 40, 3, 2, 15, 5, 8, 15, 15, 15, 15, 15});
  for (const int position : {500, 920, 1300}) testing::putCell(world, position, grass);
  world.cycleNumber = 1;
  for (int cycle = 0; cycle < 300; ++cycle) {
    advanceCycle(world, Census::take);
    // Compares after cycles 50, 100 and so on to 300, so a slip of the tally has up to fifty
    // commits in which to build up.
    if (cycle % 50 != 49) continue;
    // Taken before the refresh: afterwards the tally is the fresh count, and the comparison would
    // hold it against itself.
    const int kept = CountSpecies(world);
    refreshSpecies(world);
    EXPECT_EQ(kept, world.speciesTally.species()) << "after cycle " << cycle + 1;
  }
  // Guards the comparisons above: in a world that had died out, 0 would equal 0 and prove nothing.
  EXPECT_GT(world.speciesCount, 20) << "the test world has many species";
}

// Counts with a tally of its own and leaves the world's untouched, so it can serve as the
// reference between cycles. Empty records are skipped because a position without a cell is no
// species.
int freshSpeciesCount(const World& world) {
  SpeciesTally fresh;
  for (int position = 1; position <= classicPositions; ++position) {
    const RecordWords words = wordsOf(world.currentGeneration.genes(position));
    if (!words.empty()) fresh.add(words);
  }
  return fresh.species();
}

// However the census and the questions about species fall among the cycles, a count says what
// a fresh count of the records says, and the tally is kept through a commit only where a
// census or a question about species needs it.
TEST(SpeciesTally, SampledAsRunsSampleItAgreesWithAFreshCount) {
  struct Case {
    const char* name;
    int censusEvery;  // 0: never
    int askedEvery;   // 0: never
  };
  const Case cases[] = {
      {"census every cycle", 1, 0},
      {"census every 100th cycle", 100, 0},
      {"asked after every cycle", 0, 1},
      {"asked now and then", 0, 37},
      {"census every 10th, asked every 7th", 10, 7},
  };
  const std::uint64_t seed = testing::testSeed(20270101);
  SCOPED_TRACE(testing::seedText(seed));
  const GeneRecord grass =
      testing::genesOf({0, 2, 2, 0, 0, 0, 0, 0, 1, 40, 3, 2, 15, 5, 8, 15, 15, 15, 15, 15});
  for (const Case& c : cases) {
    World world;
    useCompactGenerations(world);
    // Each case starts from the same seed and the same three cells, so only the sampling differs.
    world.random = RandomSource::seeded(seed);
    world.mutationFrequency = 200;
    for (const int position : {500, 920, 1300}) testing::putCell(world, position, grass);
    world.cycleNumber = 1;
    bool askedBefore = false;
    for (int cycle = 1; cycle <= 300; ++cycle) {
      // The test for 0 comes first, since 0 stands for never and cannot be a divisor.
      const bool census = c.censusEvery != 0 && cycle % c.censusEvery == 0;
      const CycleReport report = advanceCycle(world, census ? Census::take : Census::skip);
      // Equal versions mean that the species figures belong to the records as they now stand. Read
      // before CountSpecies is asked below, so it shows what the commit alone left.
      const bool kept = world.speciesVersion == world.currentGeneration.version();
      // Only a cycle with neither reason to keep the tally is checked. With a census every 10th
      // cycle and a question every 7th, cycle 8 follows a question and cycle 10 takes a census,
      // but cycle 9 must not keep it.
      if (!census && !askedBefore) {
        EXPECT_FALSE(kept) << c.name << ": tally kept through cycle " << cycle;
      }
      // The report's statistics are read only for a cycle that took a census.
      if (census) {
        EXPECT_EQ(report.statistics->species, freshSpeciesCount(world))
            << c.name << ": census of cycle " << cycle;
      }
      // Set after the check above, so it speaks of the cycle just run when the next one is judged.
      askedBefore = c.askedEvery != 0 && cycle % c.askedEvery == 0;
      if (askedBefore) {
        EXPECT_EQ(CountSpecies(world), freshSpeciesCount(world))
            << c.name << ": asked after cycle " << cycle;
      }
    }
    EXPECT_GT(freshSpeciesCount(world), 20) << c.name << ": the test world has many species";
  }
}

}  // namespace
}  // namespace tavo
