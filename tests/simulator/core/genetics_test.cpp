/*
 * Checks the rules by which genes may vary: the range of each gene, the correction a child
 * undergoes at birth, and the list of genomes one mutation away from a parent. The correction ties
 * the last two together, since a mutant that is corrected may be born as its parent, as another
 * mutant or as something further off. Expected genomes are mostly written as a base record with
 * one or two genes changed. The expected list of mutants is rebuilt from geneRange, so the first
 * test, which fixes the ranges by hand, supports the later ones.
 */
#include "simulator/core/genetics.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/simulator/core/worldfixture.h"

namespace tavo {
namespace {

using testing::genesOf;

// Takes the record by value, so the caller's stays as it was and calls can be nested to change
// several genes. Genes are numbered from 1; at() throws for a number outside the record, and the
// value is cut to one byte.
GeneRecord with(GeneRecord genes, int number, int value) {
  genes.at(std::size_t(number - 1)) = static_cast<std::uint8_t>(value);
  return genes;
}

// Every gene inside its range, gene 12 at "9" so that nothing is ever corrected.
GeneRecord inRange() {
  // Gene 12 holds 7, which points the correction at gene 8; that gene is already 0, so the record
  // stays as it is.
  return genesOf({1, 1, 0, 1, 0, 1, 1, 0, 7, 40, 30, 7, 2, 3, 4, 5, 6, 7, 8, 9});
}

// examples/gress.cel: genes 2 and 3 hold 2, outside their range, and gene 12 leaves "2".
GeneRecord gress() {
  return genesOf({0, 2, 2, 0, 0, 0, 0, 0, 1, 40, 3, 2, 15, 5, 8, 15, 15, 15, 15, 15});
}

TEST(GeneRange, EachGeneDrawsFromItsRange) {
  // Both ends belong to a range. Together the ranges hold 394 values: 16 for genes 1 to 8, 50 for
  // gene 9, 200 for genes 10 and 11, 8 for gene 12 and 120 for the last eight.
  const std::map<int, GeneRange> ranges = {
      {1, {0, 1}},    {2, {0, 1}},   {3, {0, 1}},   {4, {0, 1}},   {5, {0, 1}},
      {6, {0, 1}},    {7, {0, 1}},   {8, {0, 1}},   {9, {1, 50}},  {10, {1, 100}},
      {11, {1, 100}}, {12, {0, 7}},  {13, {1, 15}}, {14, {1, 15}}, {15, {1, 15}},
      {16, {1, 15}},  {17, {1, 15}}, {18, {1, 15}}, {19, {1, 15}}, {20, {1, 15}}};
  for (const auto& [number, range] : ranges) {
    EXPECT_EQ(geneRange(number), range) << "gene " << number;
  }
}

TEST(ToleranceCorrection, TableOfChildren) {
  struct Case {
    const char* name;
    GeneRecord child;
    GeneRecord expected;
  };
  // A gene 12 of t from 0 to 7 concerns gene t + 1, and only a 1 there becomes 0. Here t is 3, so
  // gene 4 is cleared, while a 2 or a 0 in it stays.
  const GeneRecord base = genesOf({1, 1, 1, 1, 1, 1, 1, 1, 1, 40, 30, 3, 2, 2, 2, 2, 2, 2, 2, 2});
  const std::vector<Case> cases = {
      {"gene 12 at 3 takes terrain 3 from gene 4", base, with(base, 4, 0)},
      {"a gene 4 of 2 stays", with(base, 4, 2), with(base, 4, 2)},
      {"gene 12 at 5 corrects gene 6, not gene 4", with(base, 12, 5),
       with(with(base, 12, 5), 6, 0)},
      {"gene 12 at 0 corrects gene 1", with(base, 12, 0), with(with(base, 12, 0), 1, 0)},
      {"gene 12 at 7 corrects gene 8", with(base, 12, 7), with(with(base, 12, 7), 8, 0)},
      {"gene 12 at 8 corrects nothing", with(base, 12, 8), with(base, 12, 8)},
      {"gene 12 at 13 corrects nothing", with(base, 12, 13), with(base, 12, 13)},
      {"a gene 4 of 0 stays", with(base, 4, 0), with(base, 4, 0)},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(corrected(each.child), each.expected) << each.name;
  }
}

// Counts the mutants of each gene and checks that every value of its range but the genome's own
// is there once, in increasing order.
void expectEveryValueOnce(const GeneRecord& genome, const std::vector<Mutant>& mutants,
                          const std::string& name) {
  std::vector<std::pair<int, int>> expected;
  for (int number = 1; number <= geneCount; ++number) {
    for (int value = geneRange(number).low; value <= geneRange(number).high; ++value) {
      // A gene's own value is no mutation. One outside the range is never met here, so such a gene
      // adds its full range to the list.
      if (value != genome[std::size_t(number - 1)]) expected.emplace_back(number, value);
    }
  }
  std::vector<std::pair<int, int>> listed;
  for (const Mutant& mutant : mutants) {
    listed.emplace_back(mutant.gene, mutant.value);
    // A mutant's genome is the one before any correction: the changed gene shows the drawn value
    // even where it would not survive birth.
    EXPECT_EQ(mutant.genome, with(genome, mutant.gene, mutant.value))
        << name << ": mutant " << mutant.gene << "=" << mutant.value;
  }
  // Comparing the lists whole shows a missing pair, a double one and a wrong order alike.
  EXPECT_EQ(listed, expected) << name;
}

TEST(OneStepMutants, CountsFollowTheRanges) {
  struct Case {
    const char* name;
    GeneRecord genome;
    std::size_t count;
  };
  // The count is 394 less one for each gene whose own value lies in its range. All twenty inside
  // give 374; gress has two outside and gives 376; a single gene outside gives 375; with every
  // gene at 255 nothing is subtracted.
  const std::vector<Case> cases = {
      {"every gene in its range", inRange(), 374},
      {"gress: genes 2 and 3 at 2", gress(), 376},
      {"gene 9 at 0", with(inRange(), 9, 0), 375},
      {"gene 12 at 9", with(inRange(), 12, 9), 375},
      {"gene 20 at 200", with(inRange(), 20, 200), 375},
      {"all twenty genes at 255", genesOf({255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                           255, 255, 255, 255, 255, 255, 255, 255, 255, 255}),
       394},
  };
  for (const Case& each : cases) {
    const std::vector<Mutant> mutants = oneStepMutants(each.genome);
    EXPECT_EQ(mutants.size(), each.count) << each.name;
    expectEveryValueOnce(each.genome, mutants, each.name);
  }
}

TEST(OneStepMutants, MarksTheCorrection) {
  // Gene 12 leaves "2"; gene 3 (terrain "2") is 0 and gene 4 (terrain "3") is 1.
  const GeneRecord leavesTwo =
      genesOf({0, 1, 0, 1, 0, 0, 0, 0, 1, 40, 3, 2, 5, 5, 5, 5, 5, 5, 5, 5});
  struct Case {
    const char* name;
    GeneRecord genome;
    int gene;
    int value;
    // Tells what the mutant is once corrected. The two fields after it name the mutant it turns
    // into and stay 0 unless reach is otherMutant.
    Reach reach;
    int becomesGene;
    int becomesValue;
  };
  // Three outcomes of the same rule: in leavesTwo, gene 3 set to 1 falls back to 0, the parent's
  // value. In gress it also falls to 0, but the parent has 2 there, so the result is the mutant
  // 3=0. Gene 12 set to 3 clears gene 4 as well, which leaves two genes changed and so no one-step
  // mutant.
  const std::vector<Case> cases = {
      {"gene 3 to 1 is corrected back to the parent", leavesTwo, 3, 1, Reach::parent, 0, 0},
      {"gene 4 to 0 is born as itself", leavesTwo, 4, 0, Reach::itself, 0, 0},
      {"gene 12 to 3 also loses gene 4: two genes away", leavesTwo, 12, 3, Reach::neither, 0, 0},
      {"gene 12 to 4 (gene 5 is 0) is born as itself", leavesTwo, 12, 4, Reach::itself, 0, 0},
      {"gress: gene 3 from 2 to 1 becomes the mutant 3=0", gress(), 3, 1, Reach::otherMutant, 3, 0},
      {"gress: gene 3 from 2 to 0 is born as itself", gress(), 3, 0, Reach::itself, 0, 0},
      {"gress: gene 2 from 2 to 1 is born as itself", gress(), 2, 1, Reach::itself, 0, 0},
      {"gress: gene 12 to 1 (gene 2 is 2) is born as itself", gress(), 12, 1, Reach::itself, 0, 0},
      {"gress: gene 10 to 100 is born as itself", gress(), 10, 100, Reach::itself, 0, 0},
  };
  for (const Case& each : cases) {
    const Mutant mutant = mutantOf(each.genome, each.gene, each.value);
    EXPECT_EQ(mutant.reach, each.reach) << each.name;
    EXPECT_EQ(mutant.becomesGene, each.becomesGene) << each.name;
    EXPECT_EQ(mutant.becomesValue, each.becomesValue) << each.name;
  }
}

// Gress holds no gene of 1 among genes 1 to 8, so only the mutant that makes one (gene 3 to 1,
// which terrain "2" then loses) is marked.
TEST(OneStepMutants, GressHasOneMarkedMutant) {
  int marked = 0;
  for (const Mutant& mutant : oneStepMutants(gress())) {
    if (mutant.reach == Reach::itself) continue;
    marked += 1;
    EXPECT_EQ(mutant.gene, 3);
    EXPECT_EQ(mutant.value, 1);
  }
  EXPECT_EQ(marked, 1);
}

// Gress passes its own correction unchanged because gene 3 holds 2; with a 1 there it would lose
// it.
TEST(OneStepMutants, AGenomeTheCorrectionChanges) {
  EXPECT_FALSE(changedAtBirth(gress()));
  EXPECT_TRUE(changedAtBirth(with(gress(), 3, 1)));
}

}  // namespace
}  // namespace tavo
