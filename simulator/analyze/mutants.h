#pragma once
// The mutant scan: each one-step mutant of a genome competed against the genome itself, with a
// control row of the genome against itself; optionally its knockouts, or every pair of values
// of two genes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/basictypes.h"
#include "simulator/analyze/compete.h"
#include "simulator/core/genetics.h"

namespace tavo::analyze {

// One row of the scan: the genome competed as A against the scanned genome as B.
struct ScanRow {
  int gene = 0;  // 0 for the control
  int value = 0;
  int gene2 = 0;  // the second gene of a pair, 0 otherwise
  int value2 = 0;
  GeneRecord genome{};
  std::string reachable = "yes";  // what the correction makes of it as a child (see below)
};

enum class Knockouts { no, yes };

// The control, the one-step mutants, then with Knockouts::yes each gene at the least value of
// its range (the same genome as that mutant, measured again as a row of its own; a gene already
// there gives the genome itself, marked "parent"). `reachable` is "yes" for a mutant born as
// itself, "parent" for one the correction turns back into the genome, "G=V" for one it turns
// into the mutant of gene G at V, and "no" for one it turns into neither.
std::vector<ScanRow> mutantRows(const GeneRecord& genome, Knockouts knockouts);

// The control, then every pair of values of genes `first` and `second` other than the genome's
// own, `first`'s values outermost.
std::vector<ScanRow> pairRows(const GeneRecord& genome, int first, int second);

}  // namespace tavo::analyze
