/*
 * Checks the record that a census appends to the statistics log, together with the species count
 * and the status row it leaves behind. The fixture gives each test a world and a current folder of
 * its own, and a test turns the log on itself before it calls TakeCensus. With the log off, the
 * call must leave file, count and screen alone.
 */
#include "simulator/interactive/console/statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/simulator/worldfixture.h"

namespace tavo {
namespace {

using testing::fileBytes;
using testing::genesOf;
using testing::putCell;

struct CensusTest : ::testing::Test {
  CensusTest() { testing::useMemoryDatabase(sim); }

  void switchLogOn() {
    sim.statistics.writer = PosixFile("stat.log", OpenMode::appendCreate);
    sim.statistics.on = true;
  }

  // Declared before the simulator, so the folder is current before the simulator is built and
  // outlives it.
  testing::TempFolder folder{testing::MakeCurrent::yes};
  Simulator sim;
};

TEST_F(CensusTest, RecordOfTheLogExampleByteForByte) {
  switchLogOn();
  sim.world.cycleNumber = 2;
  sim.world.individualCount = 3;
  // String index 100 is position 101; two places of terrain 2 leave 1838 of terrain 1.
  sim.world.map.replace(100, 2, "22");
  // Equal genes make the three individuals one species.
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
  EXPECT_EQ(sim.screen.rowText(25).substr(0, 46), "Status: Genererer statistikk             ...  ");
  EXPECT_EQ(sim.screen.cell(25, 1).foreground, 15);
  EXPECT_EQ(sim.screen.cell(25, 1).background, 0);
}

TEST_F(CensusTest, EmptyWorldAndNegativeFrequencyAppendAfterTheOldContent) {
  {
    // The inner block closes this stream, so the old line is in the file before the log is opened
    // for appending.
    std::ofstream old("stat.log", std::ios::binary);
    old << " 1 \r\n";
  }
  switchLogOn();
  sim.world.cycleNumber = 59;
  // A minus sign takes the place of the leading blank, so the line is "-5 " and not " -5 ".
  sim.world.mutationFrequency = -5;
  sim.world.speciesCount = 7;
  TakeCensus(sim);
  std::string expected = " 1 \r\n";
  expected += " 59 \r\n 0 \r\n-5 \r\n";  // cycle, individuals, frequency
  expected += " 0 \r\n 1840 \r\n";       // terrain 0 and 1
  // Terrains without a place still get their line, which keeps the record at 3 + 8 + 1 = 12 lines.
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
