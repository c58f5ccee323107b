/*
 * Checks, against scripted random draws, how one position is processed within a cycle: whether its
 * cell survives, what energy and terrain remain, and where a child with which genes lands. World
 * state is set up first, then either processPosition runs a whole turn or reproduce is called
 * directly, and the results are read from the next generation, the energy and the next map. The
 * script fixes the order of draws: death, reproduction, a test per gene with a value after each
 * test that hits, and last the direction. The current generation and the map in force stay as they
 * were during a turn, so several tests check both sides.
 */
#include "simulator/core/actions.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/simulator/core/worldfixture.h"

namespace tavo {
namespace {

using testing::genesOf;
using testing::putCell;
using Draws = std::vector<int>;
using Ranges = std::vector<std::pair<int, int>>;

// Tolerates every terrain, costs 1 x 2 per cycle, reproduction 40, death 30, leaves "9" (so its
// children need no tolerance correction).
GeneRecord plainCell() {
  return genesOf({1, 1, 1, 1, 1, 1, 1, 1, 1, 40, 30, 9, 2, 2, 2, 2, 2, 2, 2, 2});
}

// Gene numbers count from 1, as in the comments here, while the record is indexed from 0. A number
// of 0 wraps to a huge index and makes at() throw, so callers with no gene to change must not call
// this.
GeneRecord with(GeneRecord genes, int number, int value) {
  genes.at(std::size_t(number - 1)) = static_cast<std::uint8_t>(value);
  return genes;
}

// The order of the parts is the order of the draws. For instance, livesAndReproduces, noMutation
// and {1} give 2 + 20 + 1 = 23 draws: a whole turn with an unmutated child to the right.
Draws concat(std::initializer_list<Draws> parts) {
  Draws all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Test draws of 1000 never reach a mutation frequency of 10.
const Draws noMutation(20, 1000);
// Lives (no death below 30) and reproduces (below 40).
const Draws livesAndReproduces = {30, 39};

// The world is built anew for each test, but cases looped inside one test share it. They must
// reset whatever an earlier case could leave behind.
struct ActionsTest : ::testing::Test {
  ActionsTest() { useCompactGenerations(world); }

  // Runs one position with exactly these draws. The check for leftovers makes the list exact: a
  // step that stops drawing fails here even if the resulting genes happen to match. Terrain
  // changes are cleared first so that those of an earlier turn are not counted in this one.
  void turn(int position, Draws draws) {
    world.random.script(std::move(draws));
    world.terrainChanges.clear();
    processPosition(world, position);
    EXPECT_EQ(world.random.scriptedLeft(), 0u) << "draws left over";
  }
  // Positions count from 1, so position 1 has its energy at index 0; the map string is indexed the
  // same way.
  std::uint8_t energyAt(int position) const { return world.energy[std::size_t(position - 1)]; }
  std::uint8_t& energyAt(int position) { return world.energy[std::size_t(position - 1)]; }
  GeneRecord next(int position) const { return world.nextGeneration.read(position); }

  World world;
};

TEST_F(ActionsTest, EmptyPositionDrawsNothing) {
  turn(5, {});
  EXPECT_TRUE(world.random.requested().empty());
}

// Terrain digit t is tested against gene t + 1. The energy stays at 100 and no draw is requested,
// so the tolerance test must come before the cost and before any chance.
TEST_F(ActionsTest, IntolerableTerrainRemovesTheCellAndKeepsEnergyAndTerrain) {
  struct Case {
    const char* name;
    char terrain;
    int toleranceGene;
  };
  // "8" and "9" have no tolerance gene: nobody can live there.
  const Case cases[] = {{"terrain 3 with gene 4 at 0", '3', 4},
                        {"terrain 0 with gene 1 at 0", '0', 1},
                        {"terrain 7 with gene 8 at 0", '7', 8},
                        {"terrain 8", '8', 0},
                        {"terrain 9", '9', 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int position = 300;
    world.map[position - 1] = c.terrain;
    energyAt(position) = 100;
    // A toleranceGene of 0 means that the plain cell is used unchanged: it tolerates 0 to 7 and
    // still dies on 8 and 9.
    const GeneRecord genes = c.toleranceGene ? with(plainCell(), c.toleranceGene, 0) : plainCell();
    putCell(world, position, genes);
    turn(position, {});
    EXPECT_EQ(next(position), GeneRecord{});
    EXPECT_EQ(world.currentGeneration.read(position), genes) << "the current record stays";
    EXPECT_EQ(energyAt(position), 100);
    EXPECT_EQ(nextMapOf(world)[position - 1], c.terrain);
    EXPECT_TRUE(world.random.requested().empty());
  }
}

// Gene 1 is 0, so a tolerance test for terrain 0 would remove the cell. The cost still comes from
// gene 13: 1 x 7 leaves 93 of 100.
TEST_F(ActionsTest, AnyOtherCharacterCostsLikeTerrain0WithoutATest) {
  const int position = 300;
  world.map[position - 1] = 'x';
  energyAt(position) = 100;
  putCell(world, position, with(with(plainCell(), 1, 0), 13, 7));
  turn(position, {100, 100});
  EXPECT_EQ(next(position), with(with(plainCell(), 1, 0), 13, 7)) << "lives on";
  EXPECT_EQ(energyAt(position), 93);
}

// The cost is gene 9 times the gene for the terrain, here gene 18 for terrain 5. A cell starves
// when its energy is not above the cost: 10 against 2 x 5 starves, 11 survives with 1. That holds
// for 0 against 0 too. The product 255 x 255 = 65025 would turn negative in a signed 16-bit
// integer and let the cell live, so it needs a wider type.
TEST_F(ActionsTest, EnergyCostAndStarvation) {
  struct Case {
    const char* name;
    int energy;
    int metabolism;
    int cost;
    int leftTerrain;
    int energyAfter;
    char terrainAfter;
  };
  // Starving leaves the last digit of gene 12 and a full 255; survivors keep energy - cost.
  const Case cases[] = {
      {"cost equals energy", 10, 2, 5, 12, 255, '2'},
      {"cost one below energy", 11, 2, 5, 12, 1, '5'},
      {"cost above energy", 10, 3, 5, 7, 255, '7'},
      {"product beyond 16 bits", 255, 255, 255, 249, 255, '9'},
      {"no metabolism", 40, 0, 15, 3, 40, '5'},
      {"no cost on this terrain", 40, 9, 0, 3, 40, '5'},
      {"no cost but no energy", 0, 0, 15, 100, 255, '0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int position = 1000;
    world.map[position - 1] = '5';
    energyAt(position) = std::uint8_t(c.energy);
    GeneRecord genes =
        with(with(with(plainCell(), 9, c.metabolism), 18, c.cost), 12, c.leftTerrain);
    putCell(world, position, genes);
    // No survivor in the table ends with 255, so that value can mark starvation. A starving cell
    // draws nothing; a survivor draws for death and reproduction, and 100 is above both limits.
    const bool starves = c.energyAfter == 255;
    turn(position, starves ? Draws{} : Draws{100, 100});
    EXPECT_EQ(energyAt(position), c.energyAfter);
    EXPECT_EQ(nextMapOf(world)[position - 1], c.terrainAfter);
    EXPECT_EQ(world.map[position - 1], '5') << "the terrain in force changes only after the cycle";
    EXPECT_EQ(next(position), starves ? GeneRecord{} : genes);
  }
}

// Position 150 has no character in a map of 100. The cell still pays 2 with an energy of 1 and
// starves, but its terrain must not be written past the end or lengthen the map.
TEST_F(ActionsTest, StarvingBeyondTheEndOfAShortMapLeavesNoTerrain) {
  world.map = std::string(100, '1');
  energyAt(150) = 1;
  putCell(world, 150, plainCell());
  turn(150, {});
  EXPECT_EQ(nextMapOf(world), std::string(100, '1'));
  EXPECT_EQ(energyAt(150), 255);
  EXPECT_EQ(next(150), GeneRecord{});
}

// Both limits are exclusive: 29 is below 30 and kills, 30 does not; 39 is below 40 and reproduces,
// 40 does not. Unlike starvation, death by chance leaves the remaining energy (50 - 2 = 48) and
// the terrain alone.
TEST_F(ActionsTest, ChanceDecidesDeathThenReproduction) {
  struct Case {
    const char* name;
    Draws draws;
    bool lives;
    bool child;
  };
  // Death below gene 11 (30), reproduction below gene 10 (40).
  const Case cases[] = {
      {"death draw 29 kills", {29}, false, false},
      {"death draw 30 spares, 40 does not reproduce", {30, 40}, true, false},
      {"death draw 100 spares, 39 reproduces", concat({{100, 39}, noMutation, {1}}), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useCompactGenerations(world);
    energyAt(500) = 50;
    putCell(world, 500, plainCell());
    turn(500, c.draws);
    EXPECT_EQ(next(500), c.lives ? plainCell() : GeneRecord{});
    EXPECT_EQ(energyAt(500), 48) << "the cost is paid before the chance";
    EXPECT_EQ(next(501), c.child ? plainCell() : GeneRecord{});
    EXPECT_EQ(nextMapOf(world)[499], '1');
  }
}

// A gene mutates when its test draw from 1 to 1000 is below the frequency, so 1001 catches even a
// draw of 1000. Comparing the requested ranges pins both the order of the draws and the limits of
// each gene.
TEST_F(ActionsTest, EveryGeneRedrawnInItsRangeWhenTheFrequencyIsAbove1000) {
  world.mutationFrequency = 1001;
  // Parent values outside every range, so that no copied gene can pass for a drawn one.
  GeneRecord parent{};
  parent.fill(200);
  const Ranges ranges = {{0, 1},  {0, 1},  {0, 1},   {0, 1},   {0, 1},  {0, 1},  {0, 1},
                         {0, 1},  {1, 50}, {1, 100}, {1, 100}, {0, 7},  {1, 15}, {1, 15},
                         {1, 15}, {1, 15}, {1, 15},  {1, 15},  {1, 15}, {1, 15}};
  for (const bool highest : {false, true}) {
    SCOPED_TRACE(highest ? "highest values" : "lowest values");
    Draws draws;
    Ranges expected;
    GeneRecord child{};
    for (std::size_t k = 0; k < ranges.size(); ++k) {
      const int value = highest ? ranges[k].second : ranges[k].first;
      draws.insert(draws.end(), {1000, value});
      expected.insert(expected.end(), {{1, 1000}, ranges[k]});
      child[k] = std::uint8_t(value);
    }
    // Highest: gene 12 is 7 and gene 8 is 1, so the child cannot keep tolerating terrain 7.
    if (highest) child[7] = 0;
    // The direction is drawn after all genes, from 0 to 3: left, right, up, down. Here 1 puts the
    // child of 500 at 501.
    draws.push_back(1);
    expected.push_back({0, 3});

    world.random.script(draws);
    reproduce(world, 500, parent);
    EXPECT_EQ(world.random.requested(), expected);
    EXPECT_EQ(next(501), child);
  }
}

// The lowest test draw, 1, is not below a frequency of 1, so nothing mutates. The 20 tests are
// drawn all the same, plus one direction: 21 requests. Skipping them would shift every later draw
// of a seeded run.
TEST_F(ActionsTest, FrequencyOfOneOrLessCopiesEveryGeneButStillDrawsTheTests) {
  for (const int frequency : {1, 0, -5}) {
    SCOPED_TRACE(frequency);
    world.mutationFrequency = std::int16_t(frequency);
    world.random.script(concat({Draws(20, 1), {0}}));
    reproduce(world, 500, plainCell());
    EXPECT_EQ(next(499), plainCell());
    EXPECT_EQ(world.random.requested().size(), 21u);
  }
}

// The correction runs on the finished child, after mutation, and clears gene g + 1 for a gene 12
// of g from 0 to 7, only if that gene is exactly 1. Gene 12 is not reduced to its last digit here:
// with 12, gene 3 stays 1, although starving would leave terrain 2.
TEST_F(ActionsTest, ToleranceCorrectionFollowsTheChildsTerrainGene) {
  struct Case {
    const char* name;
    GeneRecord parent;
    Draws draws;  // gene draws only
    GeneRecord child;
  };
  const GeneRecord leavesThree = with(plainCell(), 12, 3);
  // Gene 12 mutates from 3 to 5 (test draw 1, value 5); the others are copied.
  const Draws gene12To5 = concat({Draws(11, 1000), {1, 5}, Draws(8, 1000)});
  // Gene 4 mutates to 1 (test draw 1, value 1).
  const Draws gene4To1 = concat({Draws(3, 1000), {1, 1}, Draws(16, 1000)});
  const Case cases[] = {
      {"byte 4 of 1 is cleared", leavesThree, noMutation, with(leavesThree, 4, 0)},
      {"byte 4 of 2 stays", with(leavesThree, 4, 2), noMutation, with(leavesThree, 4, 2)},
      {"a mutated byte 4 of 1 is cleared", with(leavesThree, 4, 0), gene4To1,
       with(leavesThree, 4, 0)},
      {"mutated byte 12 corrects byte 6", leavesThree, gene12To5,
       with(with(leavesThree, 12, 5), 6, 0)},
      {"byte 12 of 12 corrects nothing", with(plainCell(), 12, 12), noMutation,
       with(plainCell(), 12, 12)},
      {"byte 12 of 0 clears byte 1", with(plainCell(), 12, 0), noMutation,
       with(with(plainCell(), 12, 0), 1, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.random.script(concat({c.draws, {1}}));
    reproduce(world, 500, c.parent);
    EXPECT_EQ(next(501), c.child);
    EXPECT_EQ(world.random.scriptedLeft(), 0u);
  }
}

// The map has 23 rows of 80, so up and down are 80 positions away and 1840 is the last one. Rows
// do not wrap: right of 1760 and left of 81 count as missing, although 1761 and 80 are valid
// positions.
TEST_F(ActionsTest, ChildGoesOnlyToNeighboursThatExist) {
  struct Case {
    const char* name;
    int parent;
    Draws directions;  // missing neighbours are drawn again
    int child;
  };
  const Case cases[] = {
      {"top left, left and up missing", 1, {0, 2, 3}, 81},
      {"top left, right", 1, {1}, 2},
      {"bottom right, right and down missing", 1840, {1, 3, 0}, 1839},
      {"bottom right, up", 1840, {2}, 1760},
      {"row 22 column 80, down exists", 1760, {1, 3}, 1840},
      {"column 1 of row 2, left missing", 81, {0, 2}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useCompactGenerations(world);
    world.random.script(concat({noMutation, c.directions}));
    reproduce(world, c.parent, plainCell());
    EXPECT_EQ(world.random.scriptedLeft(), 0u);
    // Scanning the whole map also catches a second child or one written at a wrapped position.
    for (int position = 1; position <= classicPositions; ++position) {
      EXPECT_EQ(next(position), position == c.child ? plainCell() : GeneRecord{})
          << "position " << position;
    }
  }
}

TEST_F(ActionsTest, NoDirectionDrawWhenEveryNeighbourIsTakenInTheCurrentGeneration) {
  const GeneRecord filler = genesOf({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  for (const int neighbour : {499, 501, 420, 580}) {
    putCell(world, neighbour, filler);
    // Removed earlier in this cycle: still taken, since only the current generation counts.
    world.nextGeneration.write(neighbour, GeneRecord{});
  }
  // The neighbours are tested first: a child that cannot be placed is never built.
  world.random.script({});
  reproduce(world, 500, plainCell());
  EXPECT_TRUE(world.random.requested().empty()) << "neither gene nor direction draws";
  for (const int neighbour : {499, 501, 420, 580}) EXPECT_EQ(next(neighbour), GeneRecord{});
}

// Positions 100 and 102 share the free neighbour 101; the fillers take their other neighbours. The
// first child exists only in the next generation, so 101 still counts as free when 102 is
// processed, and the later write wins. The order of processing therefore decides which child
// survives.
TEST_F(ActionsTest, LaterChildReplacesAnEarlierOneOnTheSameFreePosition) {
  const GeneRecord filler = genesOf({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  for (const int taken : {99, 20, 180, 103, 22, 182}) putCell(world, taken, filler);
  const GeneRecord first = with(plainCell(), 9, 3);
  const GeneRecord second = with(plainCell(), 9, 4);
  putCell(world, 100, first);
  putCell(world, 102, second);
  world.terrainChanges.clear();
  world.random.script(
      concat({livesAndReproduces, noMutation, {1}, livesAndReproduces, noMutation, {0}}));
  processPosition(world, 100);
  EXPECT_EQ(next(101), first);
  processPosition(world, 102);
  EXPECT_EQ(next(101), second);
  EXPECT_EQ(world.currentGeneration.read(101), GeneRecord{});
}

// Index 500 of the map is position 501, where the child lands. It takes over the 17 energy and
// terrain 4 found there; nothing is handed on from the parent's 90.
TEST_F(ActionsTest, ChildKeepsThePositionsEnergyAndTerrain) {
  world.map[500] = '4';
  energyAt(501) = 17;
  energyAt(500) = 90;
  putCell(world, 500, plainCell());
  turn(500, concat({livesAndReproduces, noMutation, {1}}));
  EXPECT_EQ(next(501), plainCell());
  EXPECT_EQ(energyAt(501), 17);
  EXPECT_EQ(nextMapOf(world)[500], '4');
}

}  // namespace
}  // namespace tavo
