#pragma once
// The lineage of the living cells: every cell belongs to a taxon, a child with its parent's 20
// gene bytes to its parent's, any other child to a new taxon whose ancestor is the parent's.
// Cells placed or loaded without a lineage found roots. Times are the log's cycle numbers: the
// world after cycle k is world k + 1, and a taxon's destruction time is the first world that
// holds none of its cells.
//
// By default only the ancestry of the living is kept (a taxon goes when it and all below it
// have died), so memory follows the depth of the line of descent, not the taxa ever born.
// The diversity of the living taxa is kept up to date as taxa appear and vanish: each edge of
// the tree knows how many living taxa lie below it (k); above a tree's most recent common
// ancestor every edge has all N of them, so only the edges below it are counted one by one.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "shared/basictypes.h"
#include "shared/bytes.h"
#include "simulator/core/genestore.h"

namespace tavo {

enum class TaxaKept { ancestry, all };

inline constexpr std::int32_t noTaxon = -1;
inline constexpr double livingTime = std::numeric_limits<double>::infinity();

struct Taxon {
  std::uint64_t id = 0;
  std::int32_t ancestor = noTaxon;  // a slot of Lineage::taxa
  std::int32_t root = noTaxon;      // the slot of its tree's root (its own for a root)
  double originTime = 0;
  double destructionTime = livingTime;
  std::int64_t numOrgs = 0;
  std::int64_t totOrgs = 0;
  std::int64_t numOffspring = 0;
  std::int64_t depth = 0;
  GeneRecord genome{};
  std::int32_t keptChildren = 0;  // children still in the lineage
  // Below the tree's most recent common ancestor: the living taxa in its subtree (its edge's
  // k), its children with a living taxon below, and the exclusive or of their slots (which
  // names the one child when there is one).
  std::int32_t livingBelow = 0;
  std::int32_t livingChildren = 0;
  std::int32_t livingChildXor = 0;
  // Of a root: its living taxa and their most recent common ancestor.
  std::int32_t treeLiving = 0;
  std::int32_t treeMrca = noTaxon;
  std::int32_t livingIndex = -1;  // its place in Lineage::living while it lives
  std::int32_t species = -1;      // its slot of Lineage::species while it lives
  bool inUse = false;

  bool lives() const { return numOrgs > 0; }
};

struct GenomeHash {
  std::size_t operator()(const GeneRecord& genome) const { return std::size_t(fnv1a(genome)); }
};

// The living taxa of one gene record: two equal mutants are two taxa but one species.
struct Species {
  GeneRecord genome{};
  std::int32_t livingTaxa = 0;  // 0 for a free slot
  std::int32_t cells = 0;
};

struct Lineage {
  TaxaKept kept = TaxaKept::ancestry;
  std::vector<Taxon> taxa;
  std::vector<std::int32_t> freeSlots;
  std::vector<std::int32_t> living;  // the slots of the living taxa, in no order
  std::vector<Species> species;
  std::vector<std::int32_t> freeSpecies;
  std::unordered_map<GeneRecord, std::int32_t, GenomeHash> speciesOf;
  // How many species have c cells (at c), and the sum of their squared cell counts: what the
  // diversity indices take, in increasing order of abundance, without sorting the species.
  std::vector<std::int32_t> speciesWithCells;
  std::int64_t squaredCells = 0;
  std::uint64_t nextId = 1;
  // Each position's taxon (noTaxon for an empty one), position n at n.
  std::vector<std::int32_t> taxonAt;
  // The parent position of the last child written to a position in this cycle.
  std::vector<std::int32_t> parentOf;
  std::vector<int> births;  // the commit's working list, kept to save its allocation
  std::int64_t individuals = 0;
  // The diversity sums: trees with a living taxon, the depths of their common ancestors, and
  // over the edges below those ancestors the ones with k > 0, the sum of k and of k squared.
  std::int64_t livingTrees = 0;
  std::int64_t mrcaDepthSum = 0;
  std::int64_t countedEdges = 0;
  std::int64_t sumK = 0;
  std::int64_t sumKSquared = 0;

  // The positions of the world the lineage follows.
  int positions() const { return int(taxonAt.size()) - 1; }
};

// A lineage without taxa of a world of `positions` positions, keeping what `kept` says.
Lineage emptyLineage(TaxaKept kept, int positions);

// During a cycle: the child written at `child` came from the cell at `parent`.
inline void noteBirth(Lineage& lineage, int child, int parent) {
  lineage.parentOf[std::size_t(child)] = parent;
}

// At the commit, before the current generation takes the next one's records: the children
// that stand in `next` at the end of the cycle join or found their taxa, in increasing
// position, and the cells it removed leave theirs. `world` is the number of the world the
// commit makes.
void commitLineage(Lineage& lineage, const std::vector<int>& changedPositions,
                   const GeneStore& next, double world);

// Between cycles: the cell at `position` (if any) goes, and `genes` (unless empty) founds a
// root there. `world` is the number of the cycle that starts next.
void placeInLineage(Lineage& lineage, int position, const GeneRecord& genes, double world);

// A new lineage for a world loaded without one: a root for each distinct gene record, in the
// order of the first position that holds it.
void rootLineage(Lineage& lineage, const GeneStore& current, double world);

// Works out what follows from the taxa and the positions (the living taxa, their species and
// the diversity sums) and, for an ancestry, leaves out the taxa without a living descendant.
// The taxa must stand in `taxa` in increasing id, each ancestor before its descendants.
void rebuildLineage(Lineage& lineage);

// The time a cell placed between cycles starts at: the number of the cycle the world runs next.
inline double placementTime(double cycleNumber) {
  return static_cast<double>(firstCycleAt(static_cast<std::uint64_t>(cycleNumber)));
}

struct TreeFigures {
  std::int64_t taxa = 0;                       // living taxa
  std::int64_t phylogeneticDiversity = 0;      // edges on the paths from the living to their roots
  std::optional<double> meanPairwiseDistance;  // with one tree and two or more living taxa
  std::optional<std::int64_t> mrcaDepth;       // with one tree
};
TreeFigures treeFigures(const Lineage& lineage);

// The slots of the taxa the lineage holds, in order of id.
std::vector<std::int32_t> taxaInOrder(const Lineage& lineage);

}  // namespace tavo
