/*
 * Exercises the operations that act on a world between cycles: placing a cell, clearing the world
 * and applying a saved one, together with the rule for where random draws come from after a load.
 * Placing and clearing are checked through the records of both generations, the count of
 * individuals and, for clearing, the lineage that follows along. Loading is checked by comparing
 * the state of the generator with the saved one.
 */
#include "simulator/core/operations.h"

#include <gtest/gtest.h>

#include <string>

#include "simulator/core/lineage.h"
#include "simulator/core/lineagetext.h"
#include "tests/simulator/core/worldfixture.h"

namespace tavo {
namespace {

// All eight combinations of loader, seed and saved generator. From the console the saved generator
// is taken only if a seed was given too; otherwise the draws go on as before. In a batch a given
// seed wins over the file, then comes the saved generator, and the clock is left for when there is
// neither.
TEST(Operations, WhereTheDrawsComeFromAfterALoad) {
  struct Case {
    const char* name;
    Loader loader;
    bool seedGiven;
    bool fileHasGenerator;
    DrawsAfterLoad draws;
  };
  const Case cases[] = {
      {"H, no seed, file without generator", Loader::console, false, false,
       DrawsAfterLoad::asBefore},
      {"H, no seed, file with generator", Loader::console, false, true, DrawsAfterLoad::asBefore},
      {"H, seed, file with generator", Loader::console, true, true, DrawsAfterLoad::savedGenerator},
      {"H, seed, file without generator", Loader::console, true, false, DrawsAfterLoad::asBefore},
      {"--load, seed, file with generator", Loader::batch, true, true, DrawsAfterLoad::givenSeed},
      {"--load, seed, file without generator", Loader::batch, true, false,
       DrawsAfterLoad::givenSeed},
      {"--load, no seed, file with generator", Loader::batch, false, true,
       DrawsAfterLoad::savedGenerator},
      {"--load, no seed, file without generator", Loader::batch, false, false,
       DrawsAfterLoad::clockSeed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drawsAfterLoad(c.loader, c.seedGiven, c.fileHasGenerator), c.draws) << c.name;
  }
}

// The operations keep both generations the same between cycles.
TEST(Operations, APlacedCellStandsInBothGenerations) {
  World world;
  useMemoryDatabase(world);
  const GeneRecord genes = testing::genesOf({1, 2, 3});
  placeCell(world, 900, genes);
  EXPECT_EQ(world.currentGeneration.read(900), genes);
  EXPECT_EQ(world.nextGeneration.read(900), genes);
  EXPECT_EQ(countIndividuals(world), 1);
  placeCell(world, 900, GeneRecord{});
  EXPECT_EQ(world.nextGeneration.read(900), GeneRecord{});
  EXPECT_EQ(countIndividuals(world), 0) << "the empty record removes the cell";
}

TEST(Operations, ClearingRemovesEveryCellAndKeepsTheRestOfTheWorld) {
  World world;
  useMemoryDatabase(world);
  world.map = std::string(positionCount, '4');
  world.energy.fill(9);
  world.cycleNumber = 12;
  world.mutationFrequency = 33;
  // Started before the cells are placed, so that each of the three founds a taxon as it is placed.
  startLineage(world, TaxaKept::all);
  for (const int position : {1, 900, positionCount}) {
    // The third gene is 1, 4 and 6 for positions 1, 900 and 1840, so the three records differ.
    placeCell(world, position, testing::genesOf({1, 2, position % 7}));
  }
  clearWorld(world);
  EXPECT_EQ(countIndividuals(world), 0);
  EXPECT_EQ(world.nextGeneration.read(900), GeneRecord{});
  EXPECT_EQ(world.lineage->individuals, 0) << "every cell left its taxon";
  EXPECT_EQ(world.lineage->taxa.size(), 3u) << "all taxa are kept, none living";
  // "inf" is the destruction time of a living taxon; finding none means that every taxon was given
  // an end.
  EXPECT_EQ(phylogenyCsv(*world.lineage).find(",inf,"), std::string::npos);
  EXPECT_EQ(world.map, std::string(positionCount, '4'));
  EXPECT_EQ(world.energy[900], 9);
  EXPECT_EQ(world.cycleNumber, 12);
  EXPECT_EQ(world.mutationFrequency, 33);
}

TEST(Operations, ASeededRunTakesTheSavedGeneratorAndAClockRunDoesNot) {
  SavedWorld saved;
  saved.map = std::string(positionCount, '3');
  saved.cycleNumber = 77;
  // The saved generator comes from seed 5 and the seeded world below starts from seed 9, so the
  // two can agree after the load only if the saved one was taken over.
  saved.generator = RandomSource::seeded(5).generator();
  for (const bool seededRun : {true, false}) {
    World world;
    useMemoryDatabase(world);
    if (seededRun) world.random = RandomSource::seeded(9);
    applySavedWorld(world, saved);
    EXPECT_EQ(world.cycleNumber, 77);
    EXPECT_EQ(world.map, saved.map);
    // The inner comparison gives a bool: the generators must be equal in the seeded run and must
    // differ in the other.
    EXPECT_EQ(world.random.generator() == saved.generator, seededRun)
        << (seededRun ? "a seeded run" : "a run on the clock");
  }
}

}  // namespace
}  // namespace tavo
