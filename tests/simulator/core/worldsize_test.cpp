// Worlds of other sizes than the classic one: what the engine works out from a size, checked
// against the rules themselves on sizes whose rows are shorter or longer than the words and
// blocks the engine works in; and the two layouts of the generations, which must run alike.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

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

std::string sizeText(WorldSize size) {
  return std::to_string(size.rows) + "x" + std::to_string(size.columns);
}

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
      refreshFreeNeighbours(world);
      for (int position = 1; position <= size.positions(); ++position) {
        ASSERT_EQ(world.hasFreeNeighbour[std::size_t(position)] != 0,
                  hasFreeNeighbourByRule(world, position))
            << sizeText(size) << " " << percentFull << "% full, position " << position;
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
    EXPECT_EQ(terrainCounts(world), expected) << sizeText(size);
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

// The database's records and the compact ones are two layouts of the same generations: a
// classic world runs the same cycles in either, draw for draw and byte for byte.
TEST(WorldSize, BothLayoutsOfTheGenerationsRunTheSameWorld) {
  const std::uint64_t seed = testing::testSeed(43);
  SCOPED_TRACE(testing::seedText(seed));
  World database;
  World compact;
  useMemoryDatabase(database);
  useCompactGenerations(compact);
  for (World* world : {&database, &compact}) {
    world->random = RandomSource::seeded(seed);
    world->mutationFrequency = 300;
    for (int position = 1; position <= classicPositions; position += 7)
      putCell(*world, position,
              genesOf({1, 1, 1, 1, 1, 1, 1, 1, 1, 40, 5, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
  }
  for (int cycle = 1; cycle <= 300; ++cycle) {
    const CycleReport inDatabase = advanceCycle(database, Census::take);
    const CycleReport inCompact = advanceCycle(compact, Census::take);
    ASSERT_EQ(inDatabase.statistics, inCompact.statistics) << "cycle " << cycle;
  }
  EXPECT_GT(countIndividuals(compact), 0);
  EXPECT_EQ(database.map, compact.map);
  EXPECT_EQ(database.energy, compact.energy);
  for (int position = 1; position <= classicPositions; ++position) {
    ASSERT_EQ(database.currentGeneration.read(position), compact.currentGeneration.read(position))
        << "position " << position;
  }
}

// A large world commits its rows some at a time while the turns go on; a world whose births are
// followed from outside commits after the last row. Both give the same world.
TEST(WorldSize, ALargeWorldCommittedRowByRowRunsAsOneCommittedAtTheEnd) {
  const std::uint64_t seed = testing::testSeed(44);
  SCOPED_TRACE(testing::seedText(seed));
  const WorldSize size{300, 60};
  World rowByRow(size);
  World atTheEnd(size);
  int births = 0;
  atTheEnd.seam.born = [&](int, int) { ++births; };
  for (World* world : {&rowByRow, &atTheEnd}) {
    useCompactGenerations(*world);
    world->random = RandomSource::seeded(seed);
    world->mutationFrequency = 200;
    for (int position = 1; position <= size.positions(); position += 5)
      putCell(*world, position,
              genesOf({1, 1, 1, 1, 1, 1, 1, 1, 1, 40, 5, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
  }
  for (int cycle = 1; cycle <= 40; ++cycle) {
    const CycleReport oneWay = advanceCycle(rowByRow, Census::take);
    const CycleReport otherWay = advanceCycle(atTheEnd, Census::take);
    ASSERT_EQ(oneWay.statistics, otherWay.statistics) << "cycle " << cycle;
  }
  EXPECT_GT(births, 0);
  EXPECT_EQ(rowByRow.map, atTheEnd.map);
  EXPECT_EQ(rowByRow.energy, atTheEnd.energy);
  for (int position = 1; position <= size.positions(); ++position) {
    ASSERT_EQ(rowByRow.currentGeneration.read(position), atTheEnd.currentGeneration.read(position))
        << "position " << position;
  }
}

}  // namespace
}  // namespace tavo
