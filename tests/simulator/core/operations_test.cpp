/*
 * Checks the operations a front end calls on a world: loading a saved one, placing and clearing
 * cells, seeding and starting a run, and asking how many cycles remain. Most tests are tables of
 * cases, with a new world for each case. For a load, the central question is where the random
 * draws come from afterwards, which depends on the loader, on a given seed and on the generator in
 * the file. For the others it is what must change with the operation and what must stay, including
 * the counts and the lineage held beside the records.
 */
#include "simulator/core/operations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "simulator/core/lineage.h"
#include "simulator/core/lineagetext.h"
#include "tests/simulator/core/worldfixture.h"

namespace tavo {
namespace {

TEST(Operations, WhereTheDrawsComeFromAfterALoad) {
  struct Case {
    const char* name;
    Loader loader;
    bool seedGiven;
    bool fileHasGenerator;
    DrawsAfterLoad draws;
  };
  // All eight combinations. The console takes the saved generator only if the run has a seed and
  // the file has a generator; otherwise its draws go on as before. For a batch load a given seed
  // comes first, then the saved generator, and the clock is the last resort.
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
  useCompactGenerations(world);
  const GeneRecord genes = testing::genesOf({1, 2, 3});
  placeCell(world, 900, genes);
  EXPECT_EQ(world.currentGeneration.read(900), genes);
  EXPECT_EQ(world.nextGeneration.read(900), genes);
  EXPECT_EQ(countIndividuals(world), 1);
  // Placing the empty record is the way to remove a cell, and it too must reach both generations.
  placeCell(world, 900, GeneRecord{});
  EXPECT_EQ(world.nextGeneration.read(900), GeneRecord{});
  EXPECT_EQ(countIndividuals(world), 0) << "the empty record removes the cell";
}

TEST(Operations, ClearingRemovesEveryCellAndKeepsTheRestOfTheWorld) {
  World world;
  useCompactGenerations(world);
  // The map, energy, counter and mutation frequency get marked values here, so a clearing that
  // reset one of them would show below.
  world.map = std::string(classicPositions, '4');
  world.energy.assign(world.energy.size(), 9);
  world.cycleNumber = 12;
  world.mutationFrequency = 33;
  // Started before the cells are placed and keeping all taxa, so the three founders can still be
  // found after they are gone.
  startLineage(world, TaxaKept::all);
  for (const int position : {1, 900, classicPositions}) {
    // The third gene is 1, 4 and 6 for the three positions, so the genomes differ.
    placeCell(world, position, testing::genesOf({1, 2, position % 7}));
  }
  clearWorld(world);
  EXPECT_EQ(countIndividuals(world), 0);
  EXPECT_EQ(world.nextGeneration.read(900), GeneRecord{});
  EXPECT_EQ(world.lineage->individuals, 0) << "every cell left its taxon";
  EXPECT_EQ(world.lineage->taxa.size(), 3u) << "all taxa are kept, none living";
  // A living taxon has "inf" as its destruction time, so finding none means every taxon was
  // closed.
  EXPECT_EQ(phylogenyCsv(*world.lineage).find(",inf,"), std::string::npos);
  EXPECT_EQ(world.map, std::string(classicPositions, '4'));
  EXPECT_EQ(world.energy[900], 9);
  EXPECT_EQ(world.cycleNumber, 12);
  EXPECT_EQ(world.mutationFrequency, 33);
}

TEST(Operations, ASeededRunTakesTheSavedGeneratorAndAClockRunDoesNot) {
  SavedWorld saved;
  saved.map = std::string(classicPositions, '3');
  saved.cycleNumber = 77;
  saved.generator = RandomSource::seeded(5).generator();
  for (const bool seededRun : {true, false}) {
    World world;
    useCompactGenerations(world);
    // The seed differs from the saved generator's 5, so the two generators can agree only if the
    // load took the saved one. Nothing but the world's own random source tells the two runs apart
    // here.
    if (seededRun) world.random = RandomSource::seeded(9);
    applySavedWorld(world, saved);
    EXPECT_EQ(world.cycleNumber, 77);
    EXPECT_EQ(world.map, saved.map);
    EXPECT_EQ(world.random.generator() == saved.generator, seededRun)
        << (seededRun ? "a seeded run" : "a run on the clock");
  }
}

// Stands in for the clock, so that the seed of an unseeded run is known and can be compared.
std::uint64_t clockSeedOfTheTest() { return 4242; }

// What each front end's load makes of the file's generator: the draws, the seed the run shows
// and the one warning, for the user, of a generator that cannot resume its run.
TEST(Operations, ALoadSetsTheDrawsAndWarnsOfADamagedGenerator) {
  enum class Record { none, whole, damaged };
  struct Case {
    const char* name;
    Loader loader;
    // A console run is seeded with it before the load, while a batch load only receives it along
    // with the request.
    std::optional<std::uint64_t> seed;  // the console's: the run's own
    Record record;
    DrawsAfterLoad draws;
    // Set only where the load seeds the run anew, with 9 as given or 4242 from the clock; it is
    // empty when the draws go on as before or come from the saved generator.
    std::optional<std::uint64_t> seedShown;
    bool warned;
  };
  // The one warning belongs to a batch load without a seed whose generator is damaged. Only there
  // would the file have decided the draws; with a seed given, or in the console, the damage costs
  // a fallback that needs no notice.
  const Case cases[] = {
      {"H in a seeded run, generator", Loader::console, 9, Record::whole,
       DrawsAfterLoad::savedGenerator, std::nullopt, false},
      {"H in a seeded run, damaged", Loader::console, 9, Record::damaged, DrawsAfterLoad::asBefore,
       std::nullopt, false},
      {"H on the clock, generator", Loader::console, std::nullopt, Record::whole,
       DrawsAfterLoad::asBefore, std::nullopt, false},
      {"--load --seed, generator", Loader::batch, 9, Record::whole, DrawsAfterLoad::givenSeed, 9,
       false},
      {"--load --seed, damaged", Loader::batch, 9, Record::damaged, DrawsAfterLoad::givenSeed, 9,
       false},
      {"--load, generator", Loader::batch, std::nullopt, Record::whole,
       DrawsAfterLoad::savedGenerator, std::nullopt, false},
      {"--load, none", Loader::batch, std::nullopt, Record::none, DrawsAfterLoad::clockSeed, 4242,
       false},
      {"--load, damaged", Loader::batch, std::nullopt, Record::damaged, DrawsAfterLoad::clockSeed,
       4242, true},
  };
  const GeneratorState savedState = *RandomSource::seeded(5).generator();
  for (const Case& c : cases) {
    SavedWorld saved;
    saved.map = std::string(classicPositions, '3');
    saved.cycleNumber = 77;
    if (c.record == Record::whole) saved.generator = savedState;
    // A damaged record leaves the saved generator empty and raises this flag, which is all that
    // tells it from a file without one.
    saved.generatorDamaged = c.record == Record::damaged;
    World world;
    useCompactGenerations(world);
    if (c.loader == Loader::console && c.seed) world.random = RandomSource::seeded(*c.seed);
    // Kept from before the load, since asBefore means that the load must not move the generator.
    const std::optional<GeneratorState> before = world.random.generator();

    const LoadedDraws loaded =
        applySavedWorld(world, saved, {c.loader, c.seed, "d.sav"}, clockSeedOfTheTest);
    EXPECT_EQ(world.cycleNumber, 77) << c.name;
    EXPECT_EQ(loaded.draws, c.draws) << c.name;
    EXPECT_EQ(loaded.seed, c.seedShown) << c.name;
    // The last branch reads seedShown, which every givenSeed and clockSeed case sets.
    const std::optional<GeneratorState> expected =
        c.draws == DrawsAfterLoad::savedGenerator ? std::optional(savedState)
        : c.draws == DrawsAfterLoad::asBefore     ? before
                                                  : RandomSource::seeded(*c.seedShown).generator();
    EXPECT_EQ(world.random.generator(), expected) << c.name;
    EXPECT_EQ(loaded.warning,
              c.warned ? std::optional<std::string>(
                             "d.sav: the generator record is damaged; seeded anew with 4242")
                       : std::nullopt)
        << c.name;
  }
}

TEST(Operations, ARunIsSeededWithItsSeedOrTheClocks) {
  World world;
  // The seed used is returned, so a run on the clock can show it too. The second call below seeds
  // the same world again and must leave nothing of 17.
  EXPECT_EQ(seedRun(world, 17, clockSeedOfTheTest), 17u);
  EXPECT_EQ(world.random.generator(), RandomSource::seeded(17).generator());
  EXPECT_EQ(seedRun(world, std::nullopt, clockSeedOfTheTest), 4242u);
  EXPECT_EQ(world.random.generator(), RandomSource::seeded(4242).generator());
}

// A run's first cycle is numbered 1, also from a world saved before its first cycle.
TEST(Operations, ARunStartsAtCycleOneOrWhereItsWorldStands) {
  struct Case {
    double counter;
    double after;
    bool startedAtZero;
  };
  const Case cases[] = {{0, 1, true}, {1, 1, false}, {77, 77, false}};
  for (const Case& c : cases) {
    World world;
    world.cycleNumber = c.counter;
    // Gives the number startRun will leave in the counter, without touching a world: 0 becomes 1,
    // anything else stays.
    EXPECT_EQ(firstCycleAt(static_cast<std::uint64_t>(c.counter)), c.after) << c.counter;
    EXPECT_EQ(startRun(world), c.startedAtZero) << c.counter;
    EXPECT_EQ(world.cycleNumber, c.after) << c.counter;
    // The counter is no longer 0 after the first call, so a second one reports false and changes
    // nothing.
    EXPECT_FALSE(startRun(world)) << "a run starts once: " << c.counter;
  }
}

// Every operation leaves the world's count of individuals right, without a front end's recount.
TEST(Operations, EveryOperationLeavesTheCountOfIndividualsRight) {
  SavedWorld saved;
  saved.map = std::string(classicPositions, '1');
  // Positions count from 1 and the saved records from 0, hence the - 1.
  for (const int position : {3, 30, 300, 1800}) saved.genes[position - 1] = testing::genesOf({7});
  struct Case {
    const char* name;
    std::function<void(World&)> operation;
    int individuals;
  };
  // Each case starts from two cells, at 900 and 901. Placing over 900 leaves 2, and applying the
  // saved world gives its own 4 cells, not 6.
  const Case cases[] = {
      {"a cell placed", [](World& w) { placeCell(w, 5, testing::genesOf({1})); }, 3},
      {"a cell placed over one", [](World& w) { placeCell(w, 900, testing::genesOf({1})); }, 2},
      {"a cell removed", [](World& w) { placeCell(w, 900, GeneRecord{}); }, 1},
      {"the world cleared", [](World& w) { clearWorld(w); }, 0},
      {"a saved world applied", [&](World& w) { applySavedWorld(w, saved); }, 4},
      {"the terrain set", [](World& w) { setTerrain(w, std::string(classicPositions, '0')); }, 2},
  };
  for (const Case& c : cases) {
    World world;
    useCompactGenerations(world);
    placeCell(world, 900, testing::genesOf({2}));
    placeCell(world, 901, testing::genesOf({2}));
    c.operation(world);
    // Reads the field itself, so a recount cannot hide a number the operation left stale.
    EXPECT_EQ(world.individualCount, c.individuals) << c.name;
  }
}

// A run may ask for the cycles the counter can still count, from its first cycle on.
TEST(Operations, TheCyclesLeftEndAtTheLargestCycleNumber) {
  const struct {
    std::uint64_t counter;
    std::uint64_t left;
  } cases[] = {
      {0, largestCycle - 1}, {1, largestCycle - 1}, {100, largestCycle - 100}, {largestCycle, 0}};
  for (const auto& c : cases) EXPECT_EQ(cyclesLeftFrom(c.counter), c.left) << c.counter;
  // The largest cycle number is 9007199254740991, or 2^53 - 1, up to which a double holds every
  // whole number. Two below it, two cycles remain.
  EXPECT_EQ(tooManyCycles(largestCycle - 2),
            "from cycle 9007199254740989 at most 2 cycles can be counted");
  EXPECT_EQ(tooManyCycles(0), "from cycle 1 at most 9007199254740990 cycles can be counted");
}

}  // namespace
}  // namespace tavo
