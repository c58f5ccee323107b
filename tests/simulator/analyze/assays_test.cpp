// The assays as a researcher would check them before trusting them, with fixed seeds (or
// TAVO_TEST_SEED's).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/analyze/compete.h"
#include "simulator/analyze/growth.h"
#include "simulator/analyze/mutants.h"
#include "tests/support/testseed.h"

namespace tavo::analyze {
namespace {

// examples/gress.cel: lives on terrains "1" and "2", reproduction 40, death 3.
GeneRecord gress() { return {0, 2, 2, 0, 0, 0, 0, 0, 1, 40, 3, 2, 15, 5, 8, 15, 15, 15, 15, 15}; }

// Genes are numbered from 1 while the record is indexed from 0, so with(gress(), 10, 90) changes
// index 9 from 40 to 90. The record is taken by value, which leaves the caller's genome as it was
// and lets calls be nested to change several genes.
GeneRecord with(GeneRecord genes, int number, int value) {
  genes.at(std::size_t(number - 1)) = static_cast<std::uint8_t>(value);
  return genes;
}

// Replicate k gets its seed from the run's seed, trial 0 and k alone, so neither the order nor the
// thread it runs on can change its result.
std::vector<CompeteReplicate> competeAll(const CompeteSetup& setup, std::uint64_t seed,
                                         std::size_t replicates) {
  // Given its full size before the threads start: each call writes only its own slot, so no lock
  // is needed and no element moves while others are being written.
  std::vector<CompeteReplicate> all(replicates);
  runAll(replicates, 8,
         [&](std::size_t k) { all[k] = runCompetition(setup, trialSeed(seed, 0, k)); });
  return all;
}

// Only the genomes and the 100 cycles are set here. Tests that need another density, length or
// sampling step change the returned setup before running it.
CompeteSetup competition(const GeneRecord& a, const GeneRecord& b) {
  CompeteSetup setup;
  setup.a = a;
  setup.b = b;
  setup.cycles = 100;
  return setup;
}

// With the same genome on both sides no advantage is possible, so the interval of s must contain 0
// and that of the share must contain 0.5.
TEST(Assays, AGenomeAgainstItselfIsNeutral) {
  const std::uint64_t seed = testing::testSeed(30);
  const CompeteSummary summary =
      summariseCompetition(competeAll(competition(gress(), gress()), seed, 20));
  // Both the estimate and its interval are optional. The ASSERT ends the test here, before the
  // lines below dereference them.
  ASSERT_TRUE(summary.s && summary.s->interval);
  EXPECT_LE(summary.s->interval->low, 0);
  EXPECT_GE(summary.s->interval->high, 0);
  ASSERT_TRUE(summary.share && summary.share->interval);
  EXPECT_LE(summary.share->interval->low, 0.5);
  EXPECT_GE(summary.share->interval->high, 0.5);
  EXPECT_EQ(summary.censored, 0u);
}

// Gene 10 goes from 40 to 90 in lineage a only. The low ends of the intervals must lie above the
// neutral values 0 and 0.5, which asks more than a mean on the right side.
TEST(Assays, RaisedReproductionWins) {
  const std::uint64_t seed = testing::testSeed(31);
  const CompeteSummary summary =
      summariseCompetition(competeAll(competition(with(gress(), 10, 90), gress()), seed, 20));
  ASSERT_TRUE(summary.s && summary.s->interval);
  EXPECT_GT(summary.s->interval->low, 0);
  ASSERT_TRUE(summary.share && summary.share->interval);
  EXPECT_GT(summary.share->interval->low, 0.5);
}

// Replicate 3 is run by itself and again as one of eight spread over threads. Exact equality is
// right even for floating-point results, as the same seed must lead through the same arithmetic.
TEST(Assays, ReplicatesAreTheSameWhateverRunsThem) {
  const std::uint64_t seed = testing::testSeed(32);
  const CompeteSetup setup = competition(with(gress(), 11, 9), gress());
  const CompeteReplicate alone = runCompetition(setup, trialSeed(seed, 0, 3));
  const std::vector<CompeteReplicate> all = competeAll(setup, seed, 8);
  EXPECT_EQ(all[3].s, alone.s);
  EXPECT_EQ(all[3].share, alone.share);
  EXPECT_EQ(all[3].fixedAt, alone.fixedAt);
}

// Death is reached from two sides: a genome with genes 2 and 3 both set to 0, and an unchanged
// gress on a terrain it does not live on. Either way the founders must be gone at cycle 1 in each
// of the 20 replicates.
TEST(Assays, AGenomeThatToleratesNoTerrainNeverSurvives) {
  const std::uint64_t seed = testing::testSeed(33);
  struct Case {
    const char* name;
    std::string map;
    GeneRecord genome;
  };
  const std::vector<Case> cases = {
      {"no tolerance at all", std::string(classicPositions, '1'), with(with(gress(), 2, 0), 3, 0)},
      {"gress on a map of terrain 5", std::string(classicPositions, '5'), gress()},
  };
  for (const Case& each : cases) {
    GrowthSetup setup;
    setup.world.map = each.map;
    setup.genome = each.genome;
    setup.founders = 10;
    setup.cycles = 50;
    // A count every 10 cycles over 50 cycles gives six entries, for cycles 0, 10, 20, 30, 40 and
    // 50. Only the first, taken before any cycle, shows the ten founders.
    setup.every = 10;
    std::vector<GrowthReplicate> replicates;
    for (std::uint64_t k = 0; k < 20; ++k)
      replicates.push_back(runGrowth(setup, trialSeed(seed, 0, k)));
    const GrowthSummary summary = summariseGrowth(replicates);
    ASSERT_TRUE(summary.survival) << each.name;
    // Zero survivors out of 20 is still a measured share, so survival is present and exactly 0,
    // unlike the two results below that are missing.
    EXPECT_EQ(summary.survival->share, 0) << each.name;
    for (const GrowthReplicate& replicate : replicates) {
      EXPECT_EQ(replicate.diedAt, 1u) << each.name;
      EXPECT_EQ(replicate.series, (std::vector<int>{10, 0, 0, 0, 0, 0})) << each.name;
    }
    // No replicate ever holds a tenth of the world or grows, so these summaries must be empty
    // instead of carrying a number that could be read as a measurement.
    EXPECT_FALSE(summary.medianTenth) << each.name;
    EXPECT_FALSE(summary.logGrowth) << each.name;
  }
}

TEST(Assays, AGrowingLineageHoldsATenthBeforeAHalf) {
  const std::uint64_t seed = testing::testSeed(34);
  GrowthSetup setup;
  setup.genome = gress();
  setup.cycles = 300;
  const GrowthReplicate replicate = runGrowth(setup, trialSeed(seed, 0, 0));
  ASSERT_TRUE(replicate.lives);
  ASSERT_TRUE(replicate.tenthAt && replicate.halfAt);
  // Strictly less: the lineage must not pass both thresholds at the same cycle.
  EXPECT_LT(*replicate.tenthAt, *replicate.halfAt);
  // The peak is the largest count of the run, so the final count can equal it but not exceed it.
  EXPECT_GE(replicate.peak, replicate.cells);
  EXPECT_GE(replicate.peak, halfOf(classicPositions));
}

// At density 1.0 the filled count is exact, so both bounds are the same. At 0.5 the filling is
// random and the count only has to fall between 820 and 1020.
TEST(Assays, CompetitionStartsMixedAtTheDensity) {
  const std::uint64_t seed = testing::testSeed(35);
  struct Case {
    double density;
    int fewest;
    int most;
  };
  for (const Case& each : {Case{1.0, classicPositions, classicPositions}, Case{0.5, 820, 1020}}) {
    CompeteSetup setup = competition(gress(), gress());
    setup.density = each.density;
    // Only the starting counts a0 and b0 are read below, so a short run is enough.
    setup.cycles = 25;
    const CompeteReplicate replicate = runCompetition(setup, trialSeed(seed, 0, 0));
    const int filled = replicate.a0 + replicate.b0;
    EXPECT_GE(filled, each.fewest) << "density " << each.density;
    EXPECT_LE(filled, each.most) << "density " << each.density;
    // Each lineage needs more than a third of the filled positions: with 900 filled, a0 and b0
    // must both be above 300. This catches a start that favours one side while allowing for
    // chance.
    EXPECT_GT(replicate.a0, filled / 3) << "density " << each.density;
    EXPECT_GT(replicate.b0, filled / 3) << "density " << each.density;
  }
}

// Lineage a has gene 2 set to 0 and must die out, leaving b fixed. The replicate then has no s,
// but its share is still known and is exactly 0.
TEST(Assays, ALineageThatCannotLiveIsCensoredAndLoses) {
  const std::uint64_t seed = testing::testSeed(36);
  CompeteSetup setup = competition(with(gress(), 2, 0), gress());
  setup.survival = Survival::measured;
  setup.every = 50;
  const CompeteReplicate replicate = runCompetition(setup, trialSeed(seed, 0, 0));
  EXPECT_TRUE(replicate.censored);
  EXPECT_FALSE(replicate.s);
  EXPECT_EQ(replicate.fixed, Fixed::b);
  EXPECT_EQ(replicate.share, 0.0);
  EXPECT_FALSE(replicate.aLives);
  ASSERT_EQ(replicate.series.size(), 3u) << "cycles 0, 50 and 100";
  // Entry 1 is cycle 50, by which a is already gone. Entry 2 is cycle 100, where b must still be
  // alive.
  EXPECT_EQ(replicate.series[1].first, 0);
  EXPECT_GT(replicate.series[2].second, 0);
}

TEST(MutantRows, TheScanListsTheRangesWithTheirMarks) {
  const std::vector<ScanRow> rows = mutantRows(gress(), Knockouts::no);
  ASSERT_EQ(rows.size(), 1u + 376);
  EXPECT_EQ(rows[0].gene, 0) << "the control comes first";
  EXPECT_EQ(rows[0].genome, gress());
  std::vector<std::string> marked;
  // Each row not marked "yes" is gathered as gene=value:mark, so one comparison shows both missing
  // and unexpected marks.
  for (const ScanRow& row : rows) {
    if (row.reachable != "yes")
      marked.push_back(std::to_string(row.gene) + "=" + std::to_string(row.value) + ":" +
                       row.reachable);
  }
  EXPECT_EQ(marked, (std::vector<std::string>{"3=1:3=0"}));
  const std::vector<ScanRow> withKnockouts = mutantRows(gress(), Knockouts::yes);
  // The 20 knockouts, one for each gene, follow the control and the 376 scan rows, so they begin
  // at index 377.
  ASSERT_EQ(withKnockouts.size(), 1u + 376 + 20);
  // Gene 1 is already 0: its knockout is the genome itself.
  EXPECT_EQ(withKnockouts[377].gene, 1);
  EXPECT_EQ(withKnockouts[377].reachable, "parent");
  // Nine rows after gene 1's knockout comes gene 10's. It sets the gene to 1, not 0.
  EXPECT_EQ(withKnockouts[377 + 9].genome, with(gress(), 10, 1));
}

// Values run from 1 to 100, but 99 are left for each gene once the parent's own (40 for gene 10, 3
// for gene 11) is skipped. That makes 99 * 99 = 9801 pairs, plus the control at row 0.
TEST(MutantRows, PairsOfTwoGenes) {
  const std::vector<ScanRow> rows = pairRows(gress(), 10, 11);
  ASSERT_EQ(rows.size(), 1u + 99 * 99);
  EXPECT_EQ(rows[1].genome, with(with(gress(), 10, 1), 11, 1));
  EXPECT_EQ(rows.back().genome, with(with(gress(), 10, 100), 11, 100));
}

}  // namespace
}  // namespace tavo::analyze
