/*
 * Checks the twelve-line record that TakeCensus appends to the statistics log, and the counts
 * behind it. The first tests call the line formatter, CountSpecies and CountTerrainClass directly.
 * The fixture tests then put cells into a simulator backed by a memory database, switch the log on
 * and compare the file's bytes, the status row and world.speciesCount. The last test leaves the
 * log aside: it runs 300 cycles from a seed and compares the species tally kept along the way with
 * one rebuilt from the records.
 */
#include "simulator/core/census.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "shared/statisticsrecord.h"
#include "simulator/console/statistics.h"
#include "simulator/core/engine.h"

#include "tests/simulator/worldfixture.h"
#include "tests/support/testseed.h"

namespace tavo {
namespace {

using testing::fileBytes;
using testing::genesOf;
using testing::putCell;

struct CensusTest : ::testing::Test {
  CensusTest() { testing::useMemoryDatabase(sim); }

  // Sets both the open file and the flag. The file name is relative, so it lands in the temporary
  // folder that the fixture has made current.
  void switchLogOn() {
    sim.statisticsLog = PosixFile("stat.log", OpenMode::appendCreate);
    sim.statisticsOn = true;
  }

  // Declared before sim, so it is constructed first and destroyed last: the log that sim holds is
  // closed before the folder object goes.
  testing::TempFolder folder{testing::MakeCurrent::yes};
  Simulator sim;
};

TEST(StatisticsLine, NumberTextThenCarriageReturnAndLineFeed) {
  struct Case {
    double value;
    const char* line;
  };
  // A non-negative number has a blank where the minus sign would stand, and a blank follows the
  // number either way: 12 gives " 12 " and -3 gives "-3 ".
  const Case cases[] = {{12, " 12 \r\n"},
                        {0, " 0 \r\n"},
                        {-3, "-3 \r\n"},
                        {1840.0f, " 1840 \r\n"},
                        {100000, " 100000 \r\n"}};
  for (const auto& c : cases) EXPECT_EQ(statisticsLogLine(c.value), c.line) << c.value;
}

TEST_F(CensusTest, SpeciesAreDistinctNonEmptyRecordsOnAllTwentyBytes) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, GeneRecord>> cells;
    int species;
  };
  const GeneRecord a =
      genesOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
  GeneRecord lastByteDiffers = a;
  // Index 19 is the twentieth and last gene, so a comparison that stopped one byte short would
  // report one species here instead of two.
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
    // Each case starts from a new memory database, or cells of the case before would be counted
    // too.
    testing::useMemoryDatabase(sim);
    for (const auto& [position, genes] : c.cells) putCell(sim.world, position, genes);
    EXPECT_EQ(CountSpecies(sim.world), c.species) << c.name;
    // CountSpecies both returns the number and stores it in the world; the two must agree.
    EXPECT_EQ(sim.world.speciesCount, c.species) << c.name;
  }
}

TEST_F(CensusTest, FullWorldsCountExactly) {
  // Every position holds a cell of one of two records.
  for (int position = 1; position <= positionCount; ++position) {
    putCell(sim.world, position, genesOf({position % 2 ? 7 : 8}));
  }
  EXPECT_EQ(CountSpecies(sim.world), 2);

  // Every position its own record, many of them sharing a gene sum.
  for (int position = 1; position <= positionCount; ++position) {
    // Quotient and remainder by 256 make each record unique. Positions 1 and 256 give {1, 0, 1}
    // and {0, 1, 1}: different records with the same sum, 2. The second fill overwrites every cell
    // of the first, so no reset is needed.
    putCell(sim.world, position, genesOf({position % 256, position / 256, 1}));
  }
  EXPECT_EQ(CountSpecies(sim.world), positionCount);
}

TEST_F(CensusTest, TerrainClassesCountDigitsZeroToSeven) {
  struct Case {
    const char* name;
    std::string map;
    std::array<float, 8> counts;
  };
  std::string mixed(positionCount, '1');
  // Of the six characters, '0', 'x' and '-' count in class 0, '7' in class 7, and '8' and '9'
  // nowhere. The classes thus add up to 1838, not 1840.
  mixed.replace(0, 6, "089x7-");
  const Case cases[] = {
      {"start-up map", std::string(positionCount, '1'), {0, 1840, 0, 0, 0, 0, 0, 0}},
      {"8, 9 in no class, others in 0", mixed, {3, 1834, 0, 0, 0, 0, 0, 1}},
      {"short map: the rest in class 0", std::string(40, '6'), {1800, 0, 0, 0, 0, 0, 40, 0}},
      {"longer map: the tail is not counted",
       std::string(positionCount, '2') + "333",
       {0, 0, 1840, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    sim.world.map = c.map;
    for (int k = 0; k <= 7; ++k)
      EXPECT_EQ(CountTerrainClass(sim.world, k), c.counts[k]) << c.name << ", class " << k;
  }
}

TEST_F(CensusTest, RecordOfTheLogExampleByteForByte) {
  switchLogOn();
  sim.world.cycleNumber = 2;
  sim.world.individualCount = 3;
  // Turns two positions of the start-up map into terrain 2, which leaves 1838 of terrain 1.
  sim.world.map.replace(100, 2, "22");
  for (const int position : {5, 6, 7}) putCell(sim.world, position, genesOf({4, 4}));
  sim.screen.locate(25, 1);
  sim.screen.write("Status: Tegner kart...                        ");

  TakeCensus(sim);

  const std::vector<std::uint8_t> expected = {
      0x20, 0x32, 0x20, 0x0D, 0x0A, 0x20, 0x33, 0x20, 0x0D, 0x0A, 0x20, 0x31, 0x30,
      0x20, 0x0D, 0x0A, 0x20, 0x30, 0x20, 0x0D, 0x0A, 0x20, 0x31, 0x38, 0x33, 0x38,
      0x20, 0x0D, 0x0A, 0x20, 0x32, 0x20, 0x0D, 0x0A, 0x20, 0x30, 0x20, 0x0D, 0x0A,
      0x20, 0x30, 0x20, 0x0D, 0x0A, 0x20, 0x30, 0x20, 0x0D, 0x0A, 0x20, 0x30, 0x20,
      0x0D, 0x0A, 0x20, 0x30, 0x20, 0x0D, 0x0A, 0x20, 0x31, 0x20, 0x0D, 0x0A};
  EXPECT_EQ(fileBytes("stat.log"), expected);
  EXPECT_EQ(sim.world.speciesCount, 1);
  // The new status text must cover the old one completely, with nothing of "Tegner kart" showing
  // through.
  EXPECT_EQ(sim.screen.rowText(25).substr(0, 46), "Status: Genererer statistikk             ...  ");
  EXPECT_EQ(sim.screen.cell(25, 1).foreground, 15);
  EXPECT_EQ(sim.screen.cell(25, 1).background, 0);
}

TEST_F(CensusTest, EmptyWorldAndNegativeFrequencyAppendAfterTheOldContent) {
  {
    // Binary mode keeps CR LF as written, and the block closes the stream so that the old line is
    // on disk before the log is opened for appending.
    std::ofstream old("stat.log", std::ios::binary);
    old << " 1 \r\n";
  }
  switchLogOn();
  sim.world.cycleNumber = 59;
  sim.world.mutationFrequency = -5;
  // A stale count that the census has to replace with 0, even though the world holds no cell.
  sim.world.speciesCount = 7;
  TakeCensus(sim);
  std::string expected = " 1 \r\n";
  expected += " 59 \r\n 0 \r\n-5 \r\n";  // cycle, individuals, frequency
  expected += " 0 \r\n 1840 \r\n";       // terrain 0 and 1
  for (int k = 2; k <= 7; ++k) expected += " 0 \r\n";
  expected += " 0 \r\n";  // species
  const auto bytes = fileBytes("stat.log");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_EQ(sim.world.speciesCount, 0);
}

TEST_F(CensusTest, NothingHappensWhileTheLogIsOff) {
  sim.world.speciesCount = 4;
  putCell(sim.world, 9, genesOf({1}));
  sim.screen.locate(25, 1);
  sim.screen.write("Status: Tegner kart...");
  TakeCensus(sim);
  EXPECT_EQ(sim.screen.trimmedRow(25), "Status: Tegner kart...");
  EXPECT_EQ(sim.world.speciesCount, 4) << "the old count stays";
  EXPECT_FALSE(std::filesystem::exists("stat.log"));
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

// The tally the commit keeps must always say what a fresh count of the records says.
TEST(SpeciesTally, KeptByTheCommitItAgreesWithAFreshCount) {
  // The trace prints the seed with a failure, so that the failing run can be repeated.
  const std::uint64_t seed = testing::testSeed(20261223);
  SCOPED_TRACE(testing::seedText(seed));
  World world;
  useMemoryDatabase(world);
  world.random = RandomSource::seeded(seed);
  world.mutationFrequency = 200;  // many species, born and dying
  const GeneRecord grass =
      testing::genesOf({0, 2, 2, 0, 0, 0, 0, 0, 1, 40, 3, 2, 15, 5, 8, 15, 15, 15, 15, 15});
  for (const int position : {500, 920, 1300}) testing::putCell(world, position, grass);
  world.cycleNumber = 1;
  for (int cycle = 0; cycle < 300; ++cycle) {
    advanceCycle(world, Census::take);
    // Compares after cycles 50, 100 and so on up to 300.
    if (cycle % 50 != 49) continue;
    // Must come before refreshSpecies, which rebuilds the tally; read afterwards, both sides of
    // the comparison would come from the fresh count.
    const int kept = CountSpecies(world);
    refreshSpecies(world);
    EXPECT_EQ(kept, world.speciesTally.species()) << "after cycle " << cycle + 1;
  }
  // Guards the test itself: with only a few species, the agreement above would prove little.
  EXPECT_GT(world.speciesCount, 20) << "the test world has many species";
}

}  // namespace
}  // namespace tavo
