#include "simulator/interactive/cycle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "simulator/interactive/display.h"
#include "tests/simulator/worldfixture.h"

namespace tavo {
namespace {

using testing::genesOf;
using testing::putCell;

// Dies when starving on terrain 1 (cost 1 x 200 against 150), leaves "4".
const GeneRecord starvingCell =
    genesOf({1, 1, 1, 1, 1, 1, 1, 1, 1, 40, 30, 4, 2, 200, 2, 2, 2, 2, 2, 2});
// Costs nothing; no death, always a child unless the draws say otherwise.
const GeneRecord parentCell =
    genesOf({1, 1, 1, 1, 1, 1, 1, 1, 0, 100, 0, 12, 1, 1, 1, 1, 1, 1, 1, 1});

struct CycleTest : ::testing::Test {
  CycleTest() {
    testing::useMemoryDatabase(sim);
    sim.world.cycleNumber = 1;
  }
  Simulator sim;
};

TEST_F(CycleTest, StatusLineShowsTheSpeciesOnlyWhileTheLogIsOn) {
  struct Case {
    const char* name;
    bool statisticsOn;
    const char* line;
  };
  const Case cases[] = {
      {"log off", false, "Syklus nr. 12             Antall individer: 37 "},
      {"log on", true, "Syklus nr. 12             Antall individer: 37    Arter: 4 "},
  };
  for (const auto& c : cases) {
    sim.screen.locate(24, 1);
    sim.screen.write(std::string(80, 'x'));
    sim.world.cycleNumber = 12;
    sim.drawnIndividuals = 37;
    sim.world.speciesCount = 4;
    sim.statistics.on = c.statisticsOn;
    writeCycleStatusLine(sim);
    // The rest of the row is left as it was.
    const std::string line = c.line;
    EXPECT_EQ(sim.screen.rowText(24), line + std::string(80 - line.size(), 'x')) << c.name;
    EXPECT_EQ(sim.screen.foregroundRow(24).substr(0, 40), std::string(40, 'f')) << c.name;
    EXPECT_EQ(sim.screen.backgroundRow(24).substr(0, 40), std::string(40, '0')) << c.name;
  }
}

TEST_F(CycleTest, EmptyWorldCycleAdvancesTheNumberAndShowsNobody) {
  runCycle(sim);
  // Row 24 keeps the number of the cycle that just ran, while the world already holds the next
  // one: 1 on the screen, 2 in cycleNumber.
  EXPECT_EQ(sim.screen.trimmedRow(24), "Syklus nr. 1             Antall individer: 0");
  EXPECT_EQ(sim.screen.rowText(25).substr(0, 46), "Status: Tegner kart...                        ");
  EXPECT_EQ(sim.world.cycleNumber, 2);
  EXPECT_EQ(sim.world.individualCount, 0);
  // With nobody alive the cycle asks for no random number at all.
  EXPECT_TRUE(sim.world.random.requested().empty());
  runCycle(sim);
  EXPECT_EQ(sim.screen.trimmedRow(24), "Syklus nr. 2             Antall individer: 0");
}

// The screen and the world as a cycle leaves them: the child and the new terrain appear
// together in the map drawn after the commit.
TEST_F(CycleTest, CycleCommitsTheNextGenerationAndDrawsIt) {
  putCell(sim.world, 100, starvingCell);
  sim.world.energy[99] = 150;
  putCell(sim.world, classicSize.positionAt(5, 1), parentCell);
  putCell(sim.world, classicSize.positionAt(5, 3), parentCell);
  sim.drawnIndividuals = 3;  // as the map draw before the cycle counted them
  // Parent at row 5 column 1: lives (draw 1 is not below 0), reproduces, no mutation, goes
  // right. Parent at column 3: the same, goes left onto the same free position.
  std::vector<int> draws;
  for (int parent = 0; parent < 2; ++parent) {
    draws.insert(draws.end(), {1, 1});
    draws.insert(draws.end(), 20, 1000);
    draws.push_back(parent == 0 ? 1 : 0);
  }
  sim.world.random.script(draws);

  runCycle(sim);

  EXPECT_EQ(sim.world.random.scriptedLeft(), 0u);
  EXPECT_EQ(sim.screen.trimmedRow(24), "Syklus nr. 1             Antall individer: 3");
  EXPECT_EQ(sim.world.cycleNumber, 2);
  for (int position = 1; position <= databaseRecords - 1; ++position) {
    ASSERT_EQ(sim.world.currentGeneration.read(position), sim.world.nextGeneration.read(position))
        << "position " << position;
  }
  EXPECT_EQ(sim.world.currentGeneration.read(100), GeneRecord{});
  EXPECT_EQ(sim.world.currentGeneration.read(classicSize.positionAt(5, 2)), parentCell);
  EXPECT_EQ(sim.world.map[99], '4');
  EXPECT_EQ(sim.world.energy[99], 255);
  EXPECT_EQ(sim.world.individualCount, 3);
  EXPECT_EQ(sim.screen.trimmedRow(2), "");
  EXPECT_EQ(sim.screen.backgroundRow(2).substr(18, 3), "141");
  const std::uint8_t parentSymbol = cellSymbol(geneSumOf(parentCell.data()));
  EXPECT_EQ(sim.screen.trimmedRow(5), std::string(3, char(parentSymbol)));
}

// A keyboard whose pump looks at the screen every time the cycle polls.
TEST_F(CycleTest, ProgressTextsAndF1DuringTheTurnsOpenTheConsoleAfterTheDraw) {
  putCell(sim.world, 1, starvingCell);
  sim.world.energy[0] = 150;
  sim.statistics.on = false;
  sim.keyboard.onF1 = [this] { sim.menuRequested = true; };
  sim.keyboard.pollInterval = std::chrono::microseconds(0);
  std::string progressDuringTurns;
  std::string mapCellDuringTurns;
  sim.keyboard.pump = [&](Keyboard& keyboard, Wait) {
    if (!progressDuringTurns.empty()) return;
    progressDuringTurns = sim.screen.rowText(25);
    mapCellDuringTurns = std::string(1, char(sim.screen.cell(1, 1).character));
    keyboard.deliver(keys::f1);
    keyboard.deliverText("f");  // the console's key: continue
  };
  sim.screen.locate(1, 1);
  sim.screen.write("Q");

  runCycle(sim);

  EXPECT_EQ(progressDuringTurns.substr(0, 50),
            "Status: Behandler individer...                    ");
  EXPECT_EQ(mapCellDuringTurns, "Q") << "the old map stays on screen while the turns run";
  EXPECT_FALSE(sim.menuRequested) << "the console opened and was left with F";
  EXPECT_FALSE(sim.keyboard.hasKey());
  EXPECT_EQ(sim.screen.trimmedRow(24), "") << "the console blanks its rows when it closes";
  EXPECT_EQ(sim.screen.cell(1, 1).character, ' ');
  EXPECT_TRUE(sim.keyboard.spaceRaisesF1) << "back in the cycles, Space asks for the console";
}

TEST_F(CycleTest, StatisticsAfterCycleKCarryKPlusOneAndTheNewCount) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  sim.statistics.writer = PosixFile("stat.log", OpenMode::appendCreate);
  sim.statistics.on = true;
  sim.world.cycleNumber = 58;
  putCell(sim.world, 100, starvingCell);
  sim.world.energy[99] = 150;
  sim.world.individualCount = 1;

  runCycle(sim);

  std::ifstream in("stat.log", std::ios::binary);
  const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(log.substr(0, 15), " 59 \r\n 0 \r\n 10 ");
  EXPECT_EQ(log.substr(log.size() - 5), " 0 \r\n");
  EXPECT_EQ(sim.screen.rowText(25).substr(0, 46), "Status: Genererer statistikk             ...  ");
}

}  // namespace
}  // namespace tavo
