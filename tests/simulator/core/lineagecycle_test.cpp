// The lineage the engine keeps as its cycles run, against the one built from a trace of every
// birth of the same run.

#include <gtest/gtest.h>

#include "simulator/core/engine.h"
#include "simulator/core/lineage.h"
#include "simulator/core/lineagetext.h"
#include "tests/simulator/core/birthtrace.h"
#include "tests/simulator/core/worldfixture.h"
#include "tests/support/testseed.h"

namespace tavo {
namespace {

using testing::seededWorld;
const GeneRecord& grass = testing::grassGenes;

// Two worlds with the same seed and mutation run side by side. One lets the engine keep its
// lineage; the other reports its births to a callback that builds a second lineage by hand. After
// every cycle both must write the same text, so a birth that is missed, doubled or dated wrongly
// shows in the cycle where it happens.
TEST(LineageCycle, TheEngineKeepsTheTaxaOfEveryCommittedBirth) {
  const struct {
    const char* name;
    TaxaKept kept;
    int mutation;
  } cases[] = {{"ancestry", TaxaKept::ancestry, 40},
               {"all", TaxaKept::all, 40},
               {"all, mutation 0", TaxaKept::all, 0},
               {"ancestry, 1001", TaxaKept::ancestry, 1001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t seed = testing::freshTestSeed();
    SCOPED_TRACE(testing::seedText(seed));
    World engine = seededWorld(seed, c.mutation);
    World traced = seededWorld(seed, c.mutation);
    Lineage lineage = emptyLineage(c.kept, classicPositions);
    startLineage(engine, c.kept);
    GeneRecord hardy = grass;
    // Above 1000 the founders hold 2 in all twenty genes instead of the grass record.
    if (c.mutation > 1000) hardy.fill(2);
    for (const int position : {400, 401, 1300}) {
      testing::putCell(engine, position, hardy);  // the engine's lineage follows
      testing::putCell(traced, position, hardy);
      // No engine follows this lineage, so each founder is entered by hand, with origin time 1.
      placeInLineage(lineage, position, hardy, 1);
    }
    for (int cycle = 0; cycle < 100; ++cycle) {
      advanceCycle(engine, Census::skip);
      testing::runTracedCycle(traced, [&](const std::vector<testing::Birth>& births) {
        // All births of the cycle are noted before the commit, which then takes the changed
        // positions and the next generation. The counter has not moved on yet inside the callback,
        // hence the + 1.
        for (const testing::Birth& birth : births) noteBirth(lineage, birth.child, birth.parent);
        commitLineage(lineage, traced.changedPositions, traced.nextGeneration,
                      traced.cycleNumber + 1);
      });
      // Stops at the first difference, since later cycles would only carry it on.
      ASSERT_EQ(phylogenyCsv(*engine.lineage), phylogenyCsv(lineage)) << "after cycle " << cycle;
    }
    std::string engineRow;
    std::string tracedRow;
    appendDiversityRow(engineRow, *engine.lineage, engine.cycleNumber);
    appendDiversityRow(tracedRow, lineage, traced.cycleNumber);
    EXPECT_EQ(engineRow, tracedRow);
    EXPECT_EQ(engine.lineage->individuals, engine.individualCount);
  }
}

TEST(LineageCycle, PlacingAndReplacingBetweenCycles) {
  World world = seededWorld(1, 10);
  // Must leave the world without a lineage rather than start one.
  noteCellPlaced(world, 5, grass);  // no lineage kept: nothing happens
  EXPECT_FALSE(world.lineage);
  testing::putCell(world, 5, grass);
  testing::putCell(world, 6, grass);
  // With the counter at 0 the taxa are still dated 1, as the expected text shows.
  world.cycleNumber = 0;
  startLineage(world, TaxaKept::ancestry);
  // The two cells already there share taxon 1, while this one gets taxon 2 in spite of its equal
  // genome. Only the lineage hears of it: no record is written at position 7.
  noteCellPlaced(world, 7, grass);  // a placed cell founds a root of its own
  EXPECT_EQ(phylogenyCsv(*world.lineage),
            "id,ancestor_list,origin_time,destruction_time,num_orgs,tot_orgs,num_offspring,"
            "depth,genome,mutations\n"
            "1,[],1,inf,2,2,0,0,0002020000000000012803020f05080f0f0f0f0f,\n"
            "2,[],1,inf,1,1,0,0,0002020000000000012803020f05080f0f0f0f0f,\n");
  world.cycleNumber = 30;
  // Builds the lineage anew from the records, so the noted cell at 7 is gone and the two real ones
  // share a single taxon.
  noteWorldReplaced(world);
  EXPECT_EQ(world.lineage->taxa.size(), 1u);
  EXPECT_EQ(world.lineage->individuals, 2);
}

}  // namespace
}  // namespace tavo
