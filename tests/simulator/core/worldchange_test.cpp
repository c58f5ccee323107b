/*
 * Runs a table of changes through applyChange, each on a world of its own, and checks two results:
 * the state the world is left in, by the row's predicate, and the source of later draws that the
 * call reports. The two loads share one saved world and differ in whether a seed comes with them.
 */
#include "simulator/core/worldchange.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/simulator/core/worldfixture.h"

namespace tavo {
namespace {

// Every front end's change comes to one of these, and one function applies them all.
TEST(WorldChange, EachChangeActsThroughItsOperation) {
  // These values let the predicates recognise a load: the one record filled in gives the
  // individual count of 1, and seed 3 differs from the seeds 1 and 11 used below.
  SavedWorld saved;
  saved.map = std::string(classicPositions, '5');
  saved.cycleNumber = 40;
  saved.mutationFrequency = -7;
  saved.genes[99] = testing::genesOf({9});
  saved.generator = RandomSource::seeded(3).generator();
  struct Case {
    const char* name;
    WorldChange change;
    std::function<bool(const World&)> done;
    DrawsAfterLoad draws;
  };
  const Case cases[] = {
      {"a cell", change::PlaceCell{7, testing::genesOf({1, 2})},
       [](const World& w) {
         return w.currentGeneration.read(7) == testing::genesOf({1, 2}) && w.individualCount == 1;
       },
       DrawsAfterLoad::asBefore},
      {"a terrain", change::SetTerrain{std::string(classicPositions, '2')},
       [](const World& w) { return w.map == std::string(classicPositions, '2'); },
       DrawsAfterLoad::asBefore},
      {"a mutation frequency", change::SetMutation{-300},
       [](const World& w) { return w.mutationFrequency == -300; }, DrawsAfterLoad::asBefore},
      {"H's load", change::LoadWorld{saved, {Loader::console, std::nullopt, "h.sav"}},
       [&](const World& w) {
         return w.cycleNumber == 40 && w.mutationFrequency == -7 && w.individualCount == 1 &&
                w.random.generator() == saved.generator;
       },
       DrawsAfterLoad::savedGenerator},
      {"--load with a seed", change::LoadWorld{saved, {Loader::batch, 11, "b.sav"}},
       [](const World& w) {
         return w.cycleNumber == 40 && w.random.generator() == RandomSource::seeded(11).generator();
       },
       DrawsAfterLoad::givenSeed},
  };
  for (const Case& c : cases) {
    // A new world per case keeps one change's cells out of the next one's count. Its generator
    // starts from seed 1, so a load that left the draws alone would fail both generator checks.
    World world;
    useCompactGenerations(world);
    world.random = RandomSource::seeded(1);
    const LoadedDraws loaded = applyChange(world, c.change);
    EXPECT_TRUE(c.done(world)) << c.name;
    EXPECT_EQ(loaded.draws, c.draws) << c.name;
  }
}

}  // namespace
}  // namespace tavo
