/*
 * Checks how the world is drawn on the text screen: first the rule from gene sum to letter and
 * colour, then the full map, the top row and a single cell. The drawing tests put cells and
 * terrain into the simulator's world, call one draw function and read back characters, colours and
 * cursor. They also follow drawnIndividuals, which the full draw sets and the partial draws leave
 * alone.
 */
#include "simulator/interactive/display.h"

#include <gtest/gtest.h>

#include "tests/simulator/worldfixture.h"

namespace tavo {
namespace {

using testing::genesOf;
using testing::putCell;

// GoogleTest builds a new fixture for each test, so cells, counts and screen contents do not carry
// over.
struct DisplayTest : ::testing::Test {
  DisplayTest() { testing::useMemoryDatabase(sim); }
  Simulator sim;
};

TEST(DrawingRule, SymbolAndColourFollowTheGeneSum) {
  struct Case {
    int sum;
    char symbol;
    int colour;
  };
  // The sums sit on both sides of the steps. Letters advance every 26 from Q, colours every 32
  // from 8: 128 gives 128 / 26 = 4, so U, and 8 + 128 / 32 = 12. Sum 0 is the exception, a blank
  // instead of Q.
  const Case cases[] = {
      {0, ' ', 8},    {1, 'Q', 8},    {25, 'Q', 8},   {26, 'R', 8},   {31, 'R', 8},
      {32, 'R', 9},   {51, 'R', 9},   {52, 'S', 9},   {233, 'Y', 15}, {234, 'Z', 15},
      {255, 'Z', 15}, {224, 'Y', 15}, {223, 'Y', 14}, {128, 'U', 12}, {127, 'U', 11},
      {103, 'T', 11}, {104, 'U', 11},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cellSymbol(c.sum), std::uint8_t(c.symbol)) << "gene sum " << c.sum;
    EXPECT_EQ(cellColour(c.sum), c.colour) << "gene sum " << c.sum;
  }
}

TEST_F(DisplayTest, EmptyWorldIsBlanksOnBlueAndCountsNobody) {
  // Both counts start wrong on purpose, to show that the draw resets its own and leaves the
  // world's.
  sim.drawnIndividuals = 99;
  sim.world.individualCount = 99;
  drawMap(sim);
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(sim.screen.rowText(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(sim.screen.backgroundRow(row), std::string(80, '1')) << "row " << row;
  }
  EXPECT_EQ(sim.drawnIndividuals, 0);
  EXPECT_EQ(sim.world.individualCount, 99) << "drawing never changes the world";
  EXPECT_EQ(sim.screen.row(), 24);
  EXPECT_EQ(sim.screen.column(), 1);
  EXPECT_EQ(sim.screen.trimmedRow(24), "") << "the draw never scrolls";
}

TEST_F(DisplayTest, CellsShowTheirLetterAndColourOnTheirTerrain) {
  sim.world.map = std::string(classicPositions, '3');
  // Position 1 is index 0 of the map, so this sets the terrain of positions 1 to 6, and position 7
  // keeps its "3".
  sim.world.map.replace(0, 6, "0x8967");
  putCell(sim.world, 1, genesOf({1}));        // Q on 8
  putCell(sim.world, 2, genesOf({25}));       // Q on 8
  putCell(sim.world, 3, genesOf({26}));       // R on 8
  putCell(sim.world, 4, genesOf({31}));       // R on 8
  putCell(sim.world, 5, genesOf({32}));       // R on 9
  putCell(sim.world, 6, genesOf({200, 55}));  // Z on 15
  putCell(sim.world, 80, genesOf({20, 5}));   // same sum as position 2, other genes
  // Only the last of the 20 genes is set, on the last position, so a sum or a draw that stopped
  // one short would miss the U.
  putCell(sim.world, classicPositions,
          genesOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 104}));
  drawMap(sim);

  EXPECT_EQ(sim.screen.rowText(1), "QQRRRZ" + std::string(73, ' ') + "Q");
  EXPECT_EQ(sim.screen.foregroundRow(1).substr(0, 6), "88889f");
  EXPECT_EQ(sim.screen.foregroundRow(1).back(), '8');
  // Terrain "8" and "9" show their own colours; any other character shows as 0.
  EXPECT_EQ(sim.screen.backgroundRow(1).substr(0, 7), "0089673");
  EXPECT_EQ(sim.screen.rowText(23).back(), 'U');
  EXPECT_EQ(sim.drawnIndividuals, 8);
}

TEST_F(DisplayTest, ShortMapShowsTheMissingPositionsOnBlack) {
  // At 80 positions a row, 100 characters fill row 1 and the first 20 columns of row 2.
  sim.world.map = std::string(100, '2');
  drawMap(sim);
  EXPECT_EQ(sim.screen.backgroundRow(2), std::string(20, '2') + std::string(60, '0'));
  EXPECT_EQ(sim.screen.backgroundRow(23), std::string(80, '0'));
}

TEST_F(DisplayTest, TopRowRedrawLeavesTheCountAndTheRowsBelow) {
  putCell(sim.world, 40, genesOf({60}));
  // Position 200 is row 3, column 40, outside the top row. The count must therefore stay at the
  // full draw's 2, not become the 1 cell that the redraw passes.
  putCell(sim.world, 200, genesOf({60}));
  drawMap(sim);
  sim.screen.locate(1, 1);
  sim.screen.write("Cellefil: prompt text");
  sim.screen.locate(4, 1);
  sim.screen.write("below");

  drawTopRow(sim);
  EXPECT_EQ(sim.screen.rowText(1), std::string(39, ' ') + "S" + std::string(40, ' '));
  EXPECT_EQ(sim.screen.trimmedRow(4), "below");
  EXPECT_EQ(sim.drawnIndividuals, 2);
  EXPECT_EQ(sim.screen.row(), 2);
  EXPECT_EQ(sim.screen.column(), 1);
}

TEST_F(DisplayTest, SingleCellRedrawLeavesTheCursorBehindIt) {
  // Positions count from 1 and the map string from 0: row 5, column 10 is position 330, index 329.
  sim.world.map[classicSize.positionAt(5, 10) - 1] = '6';
  putCell(sim.world, classicSize.positionAt(5, 10), genesOf({130}));
  drawCell(sim, classicSize.positionAt(5, 10));
  EXPECT_EQ(sim.screen.cell(5, 10).character, 'V');
  EXPECT_EQ(sim.screen.cell(5, 10).foreground, 12);
  EXPECT_EQ(sim.screen.cell(5, 10).background, 6);
  EXPECT_EQ(sim.screen.row(), 5);
  EXPECT_EQ(sim.screen.column(), 11);
  EXPECT_EQ(sim.drawnIndividuals, 0) << "a single redraw counts nothing";
}

}  // namespace
}  // namespace tavo
