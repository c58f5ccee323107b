#pragma once
// The rules of a genome that reproduction follows and that assays of genomes share: the range
// each gene's mutation draws from, the tolerance correction of a child, and a genome's one-step
// mutants with what the correction makes of each.

#include <cstdint>
#include <vector>

#include "shared/basictypes.h"

namespace tavo {

// Gene numbers as in the record, 1 to 20.
inline constexpr int toleranceGenes = 8;  // genes 1 to 8: the terrains "0" to "7"
inline constexpr int metabolismGene = 9;
inline constexpr int reproductionGene = 10;
inline constexpr int deathGene = 11;
inline constexpr int leftTerrainGene = 12;
inline constexpr int firstCostGene = 13;  // genes 13 to 20: the costs of "0" to "7"

inline constexpr std::uint8_t geneOf(const GeneRecord& genes, int number) {
  return genes[std::size_t(number - 1)];
}

// The values a mutation of gene `number` draws from, both ends included.
struct GeneRange {
  int low = 0;
  int high = 0;
  bool operator==(const GeneRange&) const = default;
};
constexpr GeneRange geneRange(int number) {
  if (number <= toleranceGenes) return {0, 1};
  switch (number) {
    case metabolismGene: return {1, 50};
    case reproductionGene:
    case deathGene: return {1, 100};
    case leftTerrainGene: return {0, 7};
    default: return {1, 15};
  }
}

// A child never tolerates, with the value 1, the terrain it would leave behind when starving:
// with gene 12 at t, a gene t + 1 of exactly 1 becomes 0. A value of 2 or more stays, and a
// gene 12 of 8 or more corrects nothing. Reproduction applies it once genes 1 to 12 are set.
constexpr void correctTolerance(GeneRecord& child) {
  const int leftTerrain = geneOf(child, leftTerrainGene);
  for (int j = 1; j <= toleranceGenes; ++j) {
    if (geneOf(child, j) == 1 && leftTerrain == j - 1) child[std::size_t(j - 1)] = 0;
  }
}
constexpr GeneRecord corrected(GeneRecord genes) {
  correctTolerance(genes);
  return genes;
}

// What a mutant is once the correction has been applied to it, as a child it would be born.
enum class Reach {
  itself,       // born as itself
  parent,       // the correction turns it back into the genome it is a mutant of
  otherMutant,  // into another one-step mutant of that genome (`becomes` names it)
  neither,      // into a genome that is neither
};

struct Mutant {
  int gene = 0;  // 1 to 20
  int value = 0;
  GeneRecord genome{};
  Reach reach = Reach::itself;
  int becomesGene = 0;  // with Reach::otherMutant, the mutant it becomes
  int becomesValue = 0;
};

// Every value of each gene's range other than the genome's own, gene by gene, values
// increasing: 374 when every gene lies in its range, one more for each gene outside it.
std::vector<Mutant> oneStepMutants(const GeneRecord& genome);

// The mutant's genome: `genome` with gene `number` set to `value`, and its mark.
Mutant mutantOf(const GeneRecord& genome, int number, int value);

// Whether the correction changes the genome at its first birth (its lineage is then its
// corrected child).
inline bool changedAtBirth(const GeneRecord& genome) { return corrected(genome) != genome; }

}  // namespace tavo
