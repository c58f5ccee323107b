/*
 * Checks the record of which taxon descends from which in two ways. Seeded worlds run with their
 * births traced, and the same births go to a lineage that keeps all taxa, to one that keeps the
 * ancestry of the living, and to a separate model; after a cycle their figures must agree. Small
 * lineages built by hand then pin down the exact text of the tables and trees. In both, a cycle's
 * births are noted first, and then the changed positions are committed with the next generation's
 * genes and the cycle number.
 */
#include "simulator/core/taxa.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "simulator/core/census.h"
#include "simulator/core/lineagetext.h"
#include "tests/simulator/core/birthtrace.h"
#include "tests/simulator/core/worldfixture.h"
#include "tests/support/testseed.h"

namespace tavo {
namespace {

using testing::genesOf;

const GeneRecord& grass = testing::grassGenes;
// Leaves terrain 1 when it starves and tolerates it with the value 1: every child's tolerance
// of terrain 1 is corrected to 0.
const GeneRecord corrected =
    genesOf({0, 1, 2, 0, 0, 0, 0, 0, 1, 40, 3, 1, 15, 5, 8, 15, 15, 15, 15, 15});

// Holds one world and three followers of it. They stay comparable only as long as cells enter
// through `place` and time passes through `cycle`, since a change made to the world directly would
// not reach the lineages or the model.
struct TracedRun {
  World world;
  Lineage ancestry = emptyLineage(TaxaKept::ancestry, classicPositions);
  Lineage all = emptyLineage(TaxaKept::all, classicPositions);
  testing::TaxaModel model;

  TracedRun(std::uint64_t seed, int mutation) : world(testing::seededWorld(seed, mutation)) {}
  // Each placed cell founds a taxon of its own, even if its genes equal those of an earlier
  // founder. Ancestor 0 is the model's way of saying there is none, and 1 is the origin time.
  void place(int position, const GeneRecord& genes) {
    testing::putCell(world, position, genes);
    for (Lineage* lineage : {&ancestry, &all}) placeInLineage(*lineage, position, genes, 1);
    model.add(model.found(0, genes, 1), position);
  }
  void cycle() {
    // Births of this cycle belong to the generation that is being built, so taxa founded now carry
    // the number of the coming cycle.
    const double next = world.cycleNumber + 1;
    testing::runTracedCycle(world, [&](const std::vector<testing::Birth>& births) {
      // The births are noted before the commit, which needs to know each new cell's parent to
      // decide whether it joins the parent's taxon or founds one.
      for (Lineage* lineage : {&ancestry, &all}) {
        for (const testing::Birth& birth : births) noteBirth(*lineage, birth.child, birth.parent);
        commitLineage(*lineage, world.changedPositions, world.nextGeneration, next);
      }
      model.commit(world, births, next);
    });
  }
};

// Compares without a tolerance, so the lineage and the model must reach the same value to the last
// bit.
void expectSameFigures(const TreeFigures& kept, const TreeFigures& counted, const char* which) {
  EXPECT_EQ(kept.taxa, counted.taxa) << which;
  EXPECT_EQ(kept.phylogeneticDiversity, counted.phylogeneticDiversity) << which;
  EXPECT_EQ(kept.meanPairwiseDistance, counted.meanPairwiseDistance) << which;
  EXPECT_EQ(kept.mrcaDepth, counted.mrcaDepth) << which;
}

// The species figures the lineage keeps, against the world's records counted afresh.
void expectSpeciesOfWorld(const SpeciesFigures& kept, const World& world) {
  // The map is ordered by genome, which settles ties below: the strict comparison keeps the first
  // of several equal counts, so the smallest genome is expected as the dominant one.
  std::map<GeneRecord, std::int64_t> cells;
  for (int position = 1; position <= classicPositions; ++position)
    if (world.currentGeneration.anyGene(position))
      cells[testing::currentGenesAt(world, position)] += 1;
  std::vector<std::int64_t> counts;
  std::pair<std::int64_t, GeneRecord> dominant{0, GeneRecord{}};
  for (const auto& [genes, count] : cells) {
    counts.push_back(count);
    if (count > dominant.first) dominant = {count, genes};
  }
  EXPECT_EQ(kept.species, std::int64_t(cells.size()));
  // Exact equality is possible here although the counts come in genome order, because shannonIndex
  // gives the same bits for any order.
  EXPECT_EQ(kept.shannon, shannonIndex(counts));
  EXPECT_EQ(kept.simpson, simpsonIndex(counts));
  EXPECT_EQ(kept.dominantCount, dominant.first);
  // An empty world has no dominant genome, so just its count of 0 is checked.
  if (!cells.empty()) {
    EXPECT_EQ(kept.dominantGenome, dominant.second);
  }
}

// Every taxon the lineage holds is the model's of the same id, and it holds exactly `ids`.
void expectTaxaOfModel(const Lineage& lineage, testing::TaxaModel& model,
                       const std::set<std::uint64_t>& ids, const char* which) {
  std::set<std::uint64_t> held;
  for (const std::int32_t slot : taxaInOrder(lineage)) {
    const Taxon& taxon = lineage.taxa[std::size_t(slot)];
    held.insert(taxon.id);
    const testing::ModelTaxon& expected = model.taxon(taxon.id);
    // A lineage names an ancestor by its slot and the model by its id, so the slot is translated
    // first, with noTaxon becoming 0.
    const std::uint64_t ancestor =
        taxon.ancestor == noTaxon ? 0 : lineage.taxa[std::size_t(taxon.ancestor)].id;
    SCOPED_TRACE(std::string(which) + " taxon " + std::to_string(taxon.id));
    EXPECT_EQ(ancestor, expected.ancestor);
    EXPECT_EQ(taxon.originTime, expected.origin);
    EXPECT_EQ(taxon.destructionTime, expected.destruction);
    EXPECT_EQ(taxon.numOrgs, expected.numOrgs);
    EXPECT_EQ(taxon.totOrgs, expected.totOrgs);
    EXPECT_EQ(taxon.numOffspring, expected.numOffspring);
    EXPECT_EQ(taxon.depth, expected.depth);
    EXPECT_EQ(taxon.genome, expected.genome);
  }
  // Comparing the sets finds a taxon that was dropped too early as well as one that was kept too
  // long.
  EXPECT_EQ(held, ids) << which;
}

TEST(Taxa, FollowEveryTracedBirth) {
  const struct {
    const char* name;
    int mutation;
    int cycles;
  } cases[] = {{"default mutation", 10, 120}, {"frequent mutation", 150, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t seed = testing::freshTestSeed();
    SCOPED_TRACE(testing::seedText(seed));
    TracedRun run(seed, c.mutation);
    // Three founders of each kind, so that whatever the seed some live to found taxa.
    for (const int position : {400, 1000, 1600}) {
      run.place(position, grass);
      run.place(position + 10, corrected);
    }
    // Stops at the first cycle that fails, since the followers would go on disagreeing from there
    // and bury the first difference.
    for (int cycle = 0; cycle < c.cycles && !::testing::Test::HasFailure(); ++cycle) {
      run.cycle();
      const TreeFigures counted = run.model.figures();
      // Both lineages must give the same figures although one of them drops taxa: the figures
      // depend on the living taxa and their ancestors, which both still hold.
      expectSameFigures(treeFigures(run.ancestry), counted, "ancestry");
      expectSameFigures(treeFigures(run.all), counted, "all");
      EXPECT_EQ(run.ancestry.individuals, run.world.individualCount);
      expectSpeciesOfWorld(speciesFigures(run.ancestry), run.world);
    }
    // Ids are given out from 1 without gaps, so a lineage that keeps everything must hold each id
    // from 1 to the number of taxa in the model.
    expectTaxaOfModel(
        run.all, run.model,
        [&] {
          std::set<std::uint64_t> every;
          for (std::uint64_t id = 1; id <= run.model.taxa.size(); ++id) every.insert(id);
          return every;
        }(),
        "all");
    expectTaxaOfModel(run.ancestry, run.model, run.model.ancestry(), "ancestry");
    EXPECT_GT(run.model.taxa.size(), 20u) << "the run should found taxa";
  }
}

TEST(Taxa, WithoutMutationOnlyTheToleranceCorrectionFounds) {
  const std::uint64_t seed = testing::freshTestSeed();
  SCOPED_TRACE(testing::seedText(seed));
  TracedRun run(seed, 0);
  // Four grass founders (taxa 1 to 4) and four whose children are corrected (taxa 5 to 8):
  // whatever the seed, some of each live to have children.
  for (const int position : {300, 500, 700, 900}) run.place(position, grass);
  for (const int position : {1100, 1300, 1500, 1700}) run.place(position, corrected);
  for (int cycle = 0; cycle < 40; ++cycle) run.cycle();
  GeneRecord correctedChild = corrected;
  // Gene index 1 is the tolerance of terrain 1, the one gene in which such a child differs from
  // its founder.
  correctedChild[1] = 0;
  std::int64_t grassCells = 0;
  std::int64_t correctedOffspring = 0;
  for (const std::int32_t slot : taxaInOrder(run.all)) {
    const Taxon& taxon = run.all.taxa[std::size_t(slot)];
    SCOPED_TRACE("taxon " + std::to_string(taxon.id));
    // numOffspring counts the taxa founded, not the children born. Grass children equal their
    // parent and so raise totOrgs alone; a sum above 4 means that there were births besides the
    // four founders.
    if (taxon.id <= 4) {
      EXPECT_EQ(taxon.numOffspring, 0);
      grassCells += taxon.totOrgs;
    } else if (taxon.id <= 8) {
      correctedOffspring += taxon.numOffspring;
    } else {
      // New taxa come straight from founders 5 to 8. A corrected child already has the tolerance
      // 0, so its own children need no correction and stay in its taxon.
      EXPECT_GE(run.all.taxa[std::size_t(taxon.ancestor)].id, 5u);
      EXPECT_LE(run.all.taxa[std::size_t(taxon.ancestor)].id, 8u);
      EXPECT_EQ(taxon.genome, correctedChild);
    }
  }
  EXPECT_GT(grassCells, 4) << "the grass should have had children";
  EXPECT_GT(correctedOffspring, 0) << "the corrected children should have founded taxa";
}

TEST(Taxa, MutationAboveOneThousandFoundsWithNearlyEveryBirth) {
  const std::uint64_t seed = testing::freshTestSeed();
  SCOPED_TRACE(testing::seedText(seed));
  TracedRun run(seed, 1001);
  GeneRecord hardy = grass;
  for (int k = 0; k < 8; ++k) hardy[std::size_t(k)] = 2;
  for (int position = 900; position < 940; ++position) run.place(position, hardy);
  for (int cycle = 0; cycle < 15; ++cycle) run.cycle();
  // totOrgs counts the cells a taxon ever had, so the sum over all taxa less the 40 placed cells
  // is the number of births. Likewise, nextId - 1 taxa less the 40 roots are those founded by a
  // birth.
  std::int64_t births = 0;
  for (const std::int32_t slot : taxaInOrder(run.all))
    births += run.all.taxa[std::size_t(slot)].totOrgs;
  births -= 40;
  const auto founded = std::int64_t(run.all.nextId - 1) - 40;
  EXPECT_GT(births, 100);
  // Demands 99 taxa for 100 births in whole numbers: 200 births need at least 198.
  EXPECT_GE(founded * 100, births * 99) << founded << " taxa of " << births << " births";
}

// A lineage built by hand: cells placed between cycles and one cycle's births and deaths.
struct HandLineage {
  // Stands in for a world: `next` plays the generation being built and `changed` the list of
  // positions that differ. Cells placed straight into the lineage are not written to `next`, so
  // what a commit learns about the present cycle has to come from the changed positions.
  Lineage lineage = emptyLineage(TaxaKept::ancestry, classicPositions);
  GeneStore next = GeneStore::inMemory();
  std::vector<int> changed;

  void bear(int child, int parent, const GeneRecord& genes) {
    next.write(child, genes);
    noteBirth(lineage, child, parent);
    changed.push_back(child);
  }
  // Writing the empty record is what marks a death; the position must also be listed as changed,
  // or the commit would not be told of it.
  void kill(int position) {
    next.write(position, GeneRecord{});
    changed.push_back(position);
  }
  // `world` is the cycle number that new taxa get as origin and dying ones as destruction time.
  // The list is emptied afterwards so that the next commit does not take up old changes again,
  // while `next` keeps its cells.
  void commit(double world) {
    commitLineage(lineage, changed, next, world);
    changed.clear();
  }
};

const GeneRecord first =
    genesOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
// Differs from the first record in all twenty genes, and its two end bytes show that the hex text
// keeps the order and writes 0 as two digits.
const GeneRecord second =
    genesOf({0xab, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff});

TEST(Taxa, PlacedCellsFoundRootsAndReplaceWhatStoodThere) {
  Lineage lineage = emptyLineage(TaxaKept::all, classicPositions);
  // placementTime(0) comes out as 1 in the table below and placementTime(12) as 12, so a cell
  // placed before the first cycle counts as there from cycle 1.
  placeInLineage(lineage, 7, first, placementTime(0));
  placeInLineage(lineage, 7, second, placementTime(12));  // replaces the first cell
  placeInLineage(lineage, 8, GeneRecord{}, 12);           // the empty record founds nothing
  EXPECT_EQ(phylogenyCsv(lineage),
            "id,ancestor_list,origin_time,destruction_time,num_orgs,tot_orgs,num_offspring,"
            "depth,genome,mutations\n"
            "1,[],1,12,0,1,0,0,0102030405060708090a0b0c0d0e0f1011121314,\n"
            "2,[],12,inf,1,1,0,0,ab000000000000000000000000000000000000ff,\n");
  // Placing the empty record over a living cell removes that cell and founds nothing in its place.
  placeInLineage(lineage, 7, GeneRecord{}, 13);
  EXPECT_TRUE(lineage.living.empty());
  EXPECT_EQ(lineage.individuals, 0);
}

TEST(Taxa, ALoadWithoutLineageFoundsARootForEachDistinctRecord) {
  Lineage lineage = emptyLineage(TaxaKept::ancestry, classicPositions);
  placeInLineage(lineage, 1, first, 1);
  GeneStore current = GeneStore::inMemory();
  // The positions are written out of order on purpose of the check: ids follow the lowest position
  // of each genome, so the one at 5 becomes taxon 1 and the one at 10 taxon 2. The cell placed at
  // 1 before is forgotten and the ids start anew.
  for (const int position : {30, 5, 900}) current.write(position, second);
  current.write(10, first);
  rootLineage(lineage, current, 40);
  EXPECT_EQ(phylogenyCsv(lineage),
            "id,ancestor_list,origin_time,destruction_time,num_orgs,tot_orgs,num_offspring,"
            "depth,genome,mutations\n"
            "1,[],40,inf,3,3,0,0,ab000000000000000000000000000000000000ff,\n"
            "2,[],40,inf,1,1,0,0,0102030405060708090a0b0c0d0e0f1011121314,\n");
  EXPECT_EQ(lineage.taxonAt[1], noTaxon);
}

// Root 1 at position 100; in cycle 4 it bears a mutant at 101 (taxon 2) and an equal child
// at 20; in cycle 9 taxon 2 bears mutants at 102 and 181 (taxa 3 and 4, by position) and the
// root's cells die.
HandLineage smallTree() {
  HandLineage hand;
  placeInLineage(hand.lineage, 100, first, 1);
  hand.bear(101, 100, second);
  hand.bear(20, 100, first);
  hand.commit(5);
  GeneRecord third = second;
  third[5] = 6;
  GeneRecord fourth = second;
  fourth[0] = 1;
  // The child at 181 is borne before the one at 102, yet 102 gets the lower id, because ids follow
  // the position and not the order in which births are noted.
  hand.bear(181, 101, fourth);
  hand.bear(102, 101, third);
  hand.kill(100);
  hand.kill(20);
  hand.commit(10);
  return hand;
}

TEST(Taxa, TheFilesOfASmallTree) {
  HandLineage hand = smallTree();
  EXPECT_EQ(phylogenyCsv(hand.lineage),
            "id,ancestor_list,origin_time,destruction_time,num_orgs,tot_orgs,num_offspring,"
            "depth,genome,mutations\n"
            "1,[],1,10,0,2,1,0,0102030405060708090a0b0c0d0e0f1011121314,\n"
            // Every gene of the second record differs from the first's.
            "2,[1],5,inf,1,1,2,1,ab000000000000000000000000000000000000ff,"
            "g1:1>171 g2:2>0 g3:3>0 g4:4>0 g5:5>0 g6:6>0 g7:7>0 g8:8>0 g9:9>0 g10:10>0 g11:11>0 "
            "g12:12>0 g13:13>0 g14:14>0 g15:15>0 g16:16>0 g17:17>0 g18:18>0 g19:19>0 g20:20>255\n"
            "3,[2],10,inf,1,1,0,2,ab000000000600000000000000000000000000ff,g6:0>6\n"
            "4,[2],10,inf,1,1,0,2,01000000000000000000000000000000000000ff,g1:171>1\n");
  // A branch is as long as the time between two origins: 10 - 5 for taxa 3 and 4, and 5 - 1 for
  // taxon 2. Taxon 2 still lives but is written as an inner node.
  EXPECT_EQ(newickText(hand.lineage), "((t3:5,t4:5)t2:4)t1;\n");
  std::string row;
  // The diversity of 3 counts the steps 1-2, 2-3 and 2-4. The mean distance is (1 + 1 + 2) / 3,
  // and the common ancestor is taxon 2 at depth 1. With one cell for each species, the smallest
  // genome is named dominant.
  appendDiversityRow(row, hand.lineage, 10);
  // Three species of one cell each; distances 2-3 and 2-4 are 1, 3-4 is 2.
  EXPECT_EQ(diversityHeaderLine() + row,
            "cycle,individuals,species,shannon,simpson,taxa,phylogenetic_diversity,"
            "mean_pairwise_distance,mrca_depth,dominant_genome,dominant_count\n"
            "10,3,3,1.098612,0.666667,3,3,1.333333,1,"
            "01000000000000000000000000000000000000ff,1\n");
  // Text and energies are indexed from 0 and positions from 1, so index 180 is position 181: two
  // full rows of 80 and then column 21. Its 'x' is no terrain digit and is written as terrain 0.
  std::string map(classicPositions, '1');
  map[180] = 'x';
  std::vector<std::uint8_t> energy(classicPositions);
  energy[100] = 200;
  EXPECT_EQ(populationText(hand.lineage, classicSize, map, energy),
            "row,column,terrain,energy,taxon,genome,root\n"
            "2,21,1,200,2,ab000000000000000000000000000000000000ff,1\n"
            "2,22,1,0,3,ab000000000600000000000000000000000000ff,1\n"
            "3,21,0,0,4,01000000000000000000000000000000000000ff,1\n");
}

TEST(Taxa, TheAncestryLeavesWhatHasNoLivingDescendant) {
  HandLineage hand = smallTree();
  hand.kill(102);
  hand.commit(11);
  hand.kill(101);
  hand.commit(12);
  // Taxon 3 went with its cell; taxon 2 stays as the ancestor of 4.
  EXPECT_EQ(newickText(hand.lineage), "((t4:5)t2:4,t1:0)t1;\n");
  // With one living taxon there is no pair, so the mean distance stays blank, while the common
  // ancestor is taxon 4 itself at depth 2. The tree above has a single tip and shows its root as a
  // second one of length 0.
  std::string row;
  appendDiversityRow(row, hand.lineage, 12);
  EXPECT_EQ(row, "12,1,1,0.000000,0.000000,1,2,,2,01000000000000000000000000000000000000ff,1\n");
  // With the last cell gone no taxon has a living descendant, so the ancestry empties completely;
  // the row then has blanks for the distance, the depth and the genome.
  hand.kill(181);
  hand.commit(13);
  EXPECT_TRUE(taxaInOrder(hand.lineage).empty());
  row.clear();
  appendDiversityRow(row, hand.lineage, 13);
  EXPECT_EQ(row, "13,0,0,0.000000,0.000000,0,0,,,,0\n");
}

TEST(Taxa, SeveralRootsAreSeveralTreesWithoutACommonAncestor) {
  Lineage lineage = emptyLineage(TaxaKept::ancestry, classicPositions);
  placeInLineage(lineage, 1, first, 1);
  placeInLineage(lineage, 3, second, 1);
  EXPECT_EQ(newickText(lineage), "(t1:0)t1;\n(t2:0)t2;\n");
  // Two trees share no ancestor, so distance and depth are blank although there are two living
  // taxa. The diversity is 0 because no taxon here descends from another.
  std::string row;
  appendDiversityRow(row, lineage, 1);
  EXPECT_EQ(row, "1,2,2,0.693147,0.500000,2,0,,,0102030405060708090a0b0c0d0e0f1011121314,1\n");
}

TEST(Taxa, ShannonAndSimpsonOfAbundances) {
  // For counts 3 and 1 the shares are 0.75 and 0.25: Simpson is 1 - (0.5625 + 0.0625) = 0.375, and
  // Shannon is the negative sum of each share times its natural logarithm, about 0.5623. No counts
  // at all must give 0, not a division by zero.
  const struct {
    std::vector<std::int64_t> counts;
    double shannon;
    double simpson;
  } cases[] = {
      {{}, 0, 0},
      {{7}, 0, 0},
      {{1, 1}, 0.6931471805599453, 0.5},
      {{3, 1}, 0.5623351446188083, 0.375},
      {{1, 1, 1, 1}, 1.3862943611198906, 0.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.counts));
    EXPECT_NEAR(shannonIndex(c.counts), c.shannon, 1e-12);
    EXPECT_DOUBLE_EQ(simpsonIndex(c.counts), c.simpson);
  }
  // The order of the abundances given does not change a bit of the result.
  EXPECT_EQ(shannonIndex({5, 1, 9, 2}), shannonIndex({1, 2, 5, 9}));
}

}  // namespace
}  // namespace tavo
