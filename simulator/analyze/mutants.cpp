/*
 * Builds the rows of a scan, the control first, then the mutants with the text that says what the
 * correction makes of each. The rows carry genomes only; nothing is competed here.
 */
#include "simulator/analyze/mutants.h"

namespace tavo::analyze {

namespace {

std::string reachText(const Mutant& mutant) {
  switch (mutant.reach) {
    case Reach::itself: return "yes";
    case Reach::parent: return "parent";
    case Reach::otherMutant:
      return std::to_string(mutant.becomesGene) + "=" + std::to_string(mutant.becomesValue);
    case Reach::neither: break;
  }
  return "no";
}

ScanRow rowOf(const Mutant& mutant) {
  ScanRow row;
  row.gene = mutant.gene;
  row.value = mutant.value;
  row.genome = mutant.genome;
  row.reachable = reachText(mutant);
  return row;
}

// Gene 0 marks the control, and reachable keeps its default of "yes".
ScanRow control(const GeneRecord& genome) {
  ScanRow row;
  row.genome = genome;
  return row;
}

}  // namespace

std::vector<ScanRow> mutantRows(const GeneRecord& genome, Knockouts knockouts) {
  std::vector<ScanRow> rows = {control(genome)};
  for (const Mutant& mutant : oneStepMutants(genome)) rows.push_back(rowOf(mutant));
  if (knockouts == Knockouts::no) return rows;
  for (int number = 1; number <= geneCount; ++number) {
    const int least = geneRange(number).low;
    ScanRow row = rowOf(mutantOf(genome, number, least));
    // A gene already at its least value makes the knockout the genome itself, so whatever reach
    // was worked out is replaced.
    if (geneOf(genome, number) == least) row.reachable = "parent";
    rows.push_back(row);
  }
  return rows;
}

// The two genes must differ, or the second value would overwrite the first. With ranges of 4 and 2
// values that include the genome's own, it gives the control and 3 * 1 pairs.
std::vector<ScanRow> pairRows(const GeneRecord& genome, int first, int second) {
  std::vector<ScanRow> rows = {control(genome)};
  for (int value = geneRange(first).low; value <= geneRange(first).high; ++value) {
    if (value == geneOf(genome, first)) continue;
    const GeneRecord once = mutantOf(genome, first, value).genome;
    for (int value2 = geneRange(second).low; value2 <= geneRange(second).high; ++value2) {
      if (value2 == geneOf(genome, second)) continue;
      ScanRow row;
      row.gene = first;
      row.value = value;
      row.gene2 = second;
      row.value2 = value2;
      row.genome = mutantOf(once, second, value2).genome;
      // A pair is only "yes" or "no": the correction either leaves it unchanged or does not, and
      // what it turns into is not named.
      row.reachable = corrected(row.genome) == row.genome ? "yes" : "no";
      rows.push_back(row);
    }
  }
  return rows;
}

}  // namespace tavo::analyze
