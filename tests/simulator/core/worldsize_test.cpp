// Worlds of other sizes than the classic one: what the engine works out from a size, checked
// against the rules themselves on sizes whose rows are shorter or longer than the words and
// blocks the engine works in; and the two layouts of the generations, which must run alike.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "shared/numbers.h"
#include "simulator/core/census.h"
#include "simulator/core/engine.h"
#include "simulator/core/world.h"
#include "tests/simulator/core/worldfixture.h"
#include "tests/support/testseed.h"

namespace tavo {
namespace {

using testing::genesOf;
using testing::putCell;

const std::vector<WorldSize> oddSizes = {{1, 1},
                                         {1, 2},
                                         {2, 1},
                                         {1, 9},
                                         {9, 1},
                                         {3, 17},
                                         {7, 8},
                                         {5, 16},
                                         {4, 241},
                                         {13, 37},
                                         {classicRows, classicColumns}};

// By the rule: one of the four positions beside it lies on the map and holds no cell.
bool hasFreeNeighbourByRule(const World& world, int position) {
  const WorldSize size = world.size;
  const int row = size.rowOf(position);
  const int column = size.columnOf(position);
  const auto vacant = [&](int r, int c) {
    return r >= 1 && r <= size.rows && c >= 1 && c <= size.columns &&
           world.occupancy[std::size_t(size.positionAt(r, c))] == 0;
  };
  return vacant(row, column - 1) || vacant(row, column + 1) || vacant(row - 1, column) ||
         vacant(row + 1, column);
}

TEST(WorldSize, EveryPositionKnowsWhetherItHasAFreeNeighbour) {
  const std::uint64_t seed = testing::testSeed(41);
  SCOPED_TRACE(testing::seedText(seed));
  std::mt19937_64 random(seed);
  for (const WorldSize size : oddSizes) {
    for (const int percentFull : {0, 50, 90, 100}) {
      World world(size);
      useCompactGenerations(world);
      for (int position = 1; position <= size.positions(); ++position) {
        if (int(random() % 100) < percentFull) putCell(world, position, genesOf({1}));
      }
      refreshOccupancy(world);
      std::vector<std::uint8_t> free(std::size_t(size.columns) + tablePadding);
      for (int row = 1; row <= size.rows; ++row) {
        freeNeighboursOfRow(world, row, free.data());
        for (int column = 1; column <= size.columns; ++column) {
          ASSERT_EQ(free[std::size_t(column - 1)] != 0,
                    hasFreeNeighbourByRule(world, size.positionAt(row, column)))
              << worldSizeText(size) << " " << percentFull << "% full, row " << row << ", column "
              << column;
        }
      }
    }
  }
}

TEST(WorldSize, TheTerrainCensusCountsEveryPositionOfAnySize) {
  const std::uint64_t seed = testing::testSeed(42);
  SCOPED_TRACE(testing::seedText(seed));
  std::mt19937_64 random(seed);
  const std::string characters = "0123456789x ";
  for (const WorldSize size : oddSizes) {
    World world(size);
    std::array<float, terrainClasses> expected{};
    for (char& terrain : world.map) {
      terrain = characters[random() % characters.size()];
      const bool digit = terrain >= '0' && terrain <= '9';
      const int value = digit ? terrain - '0' : 0;
      if (value < terrainClasses) expected[std::size_t(value)] += 1;
    }
    EXPECT_EQ(terrainCounts(world), expected) << worldSizeText(size);
  }
}

TEST(WorldSize, SpeciesAreCountedInWorldsWithMoreThanAClassicWorldHolds) {
  World world({100, 100});
  useCompactGenerations(world);
  for (int position = 1; position <= world.size.positions(); ++position)
    putCell(world, position, genesOf({position % 250 + 1, position / 250 + 1}));
  EXPECT_EQ(countIndividuals(world), 10000);
  EXPECT_EQ(CountSpecies(world), 10000);
  putCell(world, 5, GeneRecord{});
  EXPECT_EQ(CountSpecies(world), 9999);
}

// Two worlds of one size seeded alike, a cell that lives, breeds and mutates on every
// `spacing`-th position.
void seedAlike(World& one, World& other, std::uint64_t seed, int spacing) {
  const GeneRecord grass = genesOf({1, 1, 1, 1, 1, 1, 1, 1, 1, 40, 5, 2, 2, 2, 2, 2, 2, 2, 2, 2});
  for (World* world : {&one, &other}) {
    world->random = RandomSource::seeded(seed);
    world->mutationFrequency = 200;
    for (int position = 1; position <= world->size.positions(); position += spacing)
      putCell(*world, position, grass);
  }
}

// Runs both the same cycles, each cycle's census alike, and leaves them the same world.
void expectTheSameRun(World& one, World& other, int cycles) {
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    const CycleReport oneWay = advanceCycle(one, Census::take);
    const CycleReport otherWay = advanceCycle(other, Census::take);
    ASSERT_EQ(oneWay.statistics, otherWay.statistics) << "cycle " << cycle;
  }
  EXPECT_GT(countIndividuals(one), 0);
  EXPECT_EQ(one.map, other.map);
  EXPECT_EQ(one.energy, other.energy);
  for (int position = 1; position <= one.size.positions(); ++position) {
    ASSERT_EQ(one.currentGeneration.read(position), other.currentGeneration.read(position))
        << "position " << position;
  }
}

// The database's records and the compact ones are two layouts of the same generations: a
// classic world runs the same cycles in either, draw for draw and byte for byte.
TEST(WorldSize, BothLayoutsOfTheGenerationsRunTheSameWorld) {
  const std::uint64_t seed = testing::testSeed(43);
  SCOPED_TRACE(testing::seedText(seed));
  World database;
  World compact;
  useMemoryDatabase(database);
  useCompactGenerations(compact);
  seedAlike(database, compact, seed, 7);
  expectTheSameRun(database, compact, 300);
}

// A large world commits its rows some at a time while the turns go on; a world whose births are
// followed from outside commits after the last row. Both give the same world.
TEST(WorldSize, ALargeWorldCommittedRowByRowRunsAsOneCommittedAtTheEnd) {
  const std::uint64_t seed = testing::testSeed(44);
  SCOPED_TRACE(testing::seedText(seed));
  World rowByRow({300, 60});
  World atTheEnd({300, 60});
  int births = 0;
  atTheEnd.seam.born = [&](int, int) { ++births; };
  useCompactGenerations(rowByRow);
  useCompactGenerations(atTheEnd);
  seedAlike(rowByRow, atTheEnd, seed, 5);
  expectTheSameRun(rowByRow, atTheEnd, 40);
  EXPECT_GT(births, 0);
}

}  // namespace
}  // namespace tavo
