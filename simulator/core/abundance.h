#pragma once
// The cells of each living taxon at a cycle, as rows of a long table that draws a Muller plot:
//
//   cycle,taxon,ancestor,root,cells
//
// One row per taxon holding cells at the cycle, in increasing id. `ancestor` is the nearest
// ancestor that has a row anywhere in the table so far (at this cycle or an earlier one, so an
// ancestor that has died since is named all the same), empty for a root and for a taxon none of
// whose ancestors ever had one. With a smallest count N, a taxon holding fewer than N cells is
// folded into its nearest ancestor holding at least N at that cycle, or else into its root,
// which then has a row of the cells folded into it. Without folding (N of 1) the table needs no
// phylogeny beside it: every ancestor it names is a row of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "simulator/core/taxa.h"

namespace tavo {

// Which taxa the table has given a row so far: a slot's mark holds the id of the taxon it held
// when marked, so a slot that a new taxon takes over starts unmarked.
struct AbundanceMarks {
  std::vector<std::uint64_t> rowedId;
};

std::string abundanceHeaderLine();

// Adds the rows of the world `lineage` describes at `cycle` and marks the taxa they name.
void appendAbundanceRows(std::string& text, const Lineage& lineage, double cycle,
                         std::int64_t smallestCount, AbundanceMarks& marks);

// Marks the taxa of `ids` that the lineage holds, as rows of an earlier part of the table (a
// file that a resumed run goes on with).
void markAbundanceRows(const Lineage& lineage, const std::vector<std::uint64_t>& ids,
                       AbundanceMarks& marks);

// The taxon ids of the rows of an abundance table's text (the header and lines that are no
// row are skipped).
std::vector<std::uint64_t> abundanceRowTaxa(const std::string& text);

}  // namespace tavo
