#include "simulator/core/genetics.h"

namespace tavo {

namespace {

GeneRecord withGene(GeneRecord genome, int number, int value) {
  genome[std::size_t(number - 1)] = static_cast<std::uint8_t>(value);
  return genome;
}

// A genome differs from `parent` in exactly one gene, which is then its gene number.
int singleDifference(const GeneRecord& parent, const GeneRecord& genome) {
  int differing = 0;
  for (int number = 1; number <= geneCount; ++number) {
    if (geneOf(parent, number) == geneOf(genome, number)) continue;
    if (differing != 0) return 0;
    differing = number;
  }
  return differing;
}

}  // namespace

Mutant mutantOf(const GeneRecord& genome, int number, int value) {
  Mutant mutant;
  mutant.gene = number;
  mutant.value = value;
  mutant.genome = withGene(genome, number, value);
  const GeneRecord born = corrected(mutant.genome);
  if (born == mutant.genome) return mutant;
  if (born == genome) {
    mutant.reach = Reach::parent;
    return mutant;
  }
  // The one-step mutants are exactly the genomes one gene away whose value lies in that gene's
  // range.
  const int other = singleDifference(genome, born);
  const GeneRange range = geneRange(other);
  const int otherValue = other == 0 ? 0 : geneOf(born, other);
  if (other != 0 && otherValue >= range.low && otherValue <= range.high) {
    mutant.reach = Reach::otherMutant;
    mutant.becomesGene = other;
    mutant.becomesValue = otherValue;
    return mutant;
  }
  mutant.reach = Reach::neither;
  return mutant;
}

std::vector<Mutant> oneStepMutants(const GeneRecord& genome) {
  std::vector<Mutant> mutants;
  for (int number = 1; number <= geneCount; ++number) {
    const GeneRange range = geneRange(number);
    for (int value = range.low; value <= range.high; ++value) {
      if (value != geneOf(genome, number)) mutants.push_back(mutantOf(genome, number, value));
    }
  }
  return mutants;
}

}  // namespace tavo
