/*
 * Keeps the family trees of the living cells and, with every cell gained or lost, the running
 * totals that treeFigures turns into diversity figures without walking the trees. Births and
 * removals from commitLineage and placeInLineage end in addCell and removeCellAt; a taxon's first
 * cell calls startLiving, its last one stopLiving and then prune. All of it works on one Lineage,
 * whose taxa, species and living list name each other by slot number, and freed slots are used
 * again. rebuildLineage derives the same totals from scratch out of taxa whose cell counts and
 * ancestors are already set.
 */
#include "simulator/core/taxa.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "simulator/core/speciestally.h"

namespace tavo {

Lineage emptyLineage(TaxaKept kept, int positions) {
  Lineage lineage;
  lineage.kept = kept;
  // Positions count from 1, so one entry more is needed. The same holds for speciesWithCells, as
  // one species can fill the world: with 10 positions it is counted at index 10 of 11 entries.
  const std::size_t slots = std::size_t(positions) + 1;
  lineage.speciesWithCells.assign(slots, 0);
  lineage.taxonAt.assign(slots, noTaxon);
  lineage.parentOf.assign(slots, 0);
  return lineage;
}

namespace {

// The reference lasts only until newSlot adds to the taxa, which may move them all; take it after
// founding a taxon, not before.
Taxon& taxon(Lineage& lineage, std::int32_t slot) { return lineage.taxa[std::size_t(slot)]; }

std::int32_t newSlot(Lineage& lineage) {
  if (!lineage.freeSlots.empty()) {
    const std::int32_t slot = lineage.freeSlots.back();
    lineage.freeSlots.pop_back();
    lineage.taxa[std::size_t(slot)] = Taxon{};
    return slot;
  }
  lineage.taxa.emplace_back();
  return static_cast<std::int32_t>(lineage.taxa.size() - 1);
}

std::int32_t foundTaxon(Lineage& lineage, std::int32_t ancestor, const GeneRecord& genome,
                        double world) {
  const std::int32_t slot = newSlot(lineage);
  Taxon& founded = taxon(lineage, slot);
  founded.inUse = true;
  // Ids only grow while slots are reused, so a child gets a higher id than its ancestor even when
  // its slot number is lower. taxaInOrder relies on this.
  founded.id = lineage.nextId++;
  founded.ancestor = ancestor;
  founded.originTime = world;
  founded.genome = genome;
  if (ancestor == noTaxon) {
    founded.root = slot;
    return slot;
  }
  Taxon& parent = taxon(lineage, ancestor);
  // keptChildren holds the parent in the lineage and falls again when prune drops the child;
  // numOffspring counts the child taxa ever founded and does not fall.
  parent.keptChildren += 1;
  parent.numOffspring += 1;
  founded.root = parent.root;
  founded.depth = parent.depth + 1;
  return slot;
}

// One more or one fewer living taxon below the edge from `slot` to its ancestor.
void changeEdge(Lineage& lineage, std::int32_t slot, int delta) {
  Taxon& below = taxon(lineage, slot);
  const std::int64_t before = below.livingBelow;
  below.livingBelow += delta;
  const std::int64_t after = below.livingBelow;
  lineage.sumK += delta;
  // When k goes from 2 to 3, the sum of squares gains 9 - 4 = 5.
  lineage.sumKSquared += after * after - before * before;
  if ((before == 0) == (after == 0)) return;
  Taxon& parent = taxon(lineage, below.ancestor);
  parent.livingChildren += after > 0 ? 1 : -1;
  // Adding and removing a slot are the same operation: children 5 and 9 give 12, and when 5
  // leaves, 12 xor 5 is 9, the one child left.
  parent.livingChildXor ^= slot;
  lineage.countedEdges += after > 0 ? 1 : -1;
}

// The edges from `slot` up to its tree's common ancestor.
void changePathToMrca(Lineage& lineage, std::int32_t slot, int delta) {
  const std::int32_t mrca = taxon(lineage, taxon(lineage, slot).root).treeMrca;
  // The common ancestor's own edge and those above it are not updated, so livingBelow goes stale
  // there and must not be read for the current count.
  for (std::int32_t at = slot; at != mrca && taxon(lineage, at).ancestor != noTaxon;
       at = taxon(lineage, at).ancestor)
    changeEdge(lineage, at, delta);
}

// While the common ancestor has died and all the living lie below one of its children, that
// child is the common ancestor; its edge holds all of them and leaves the counted ones.
void lowerMrca(Lineage& lineage, std::int32_t root) {
  for (;;) {
    const std::int32_t mrca = taxon(lineage, root).treeMrca;
    const Taxon& ancestor = taxon(lineage, mrca);
    // A common ancestor that still has cells stays, even when all the others lie below one child,
    // because it is one of the living itself.
    if (ancestor.lives() || ancestor.livingChildren != 1) return;
    const std::int32_t child = ancestor.livingChildXor;
    const std::int64_t k = taxon(lineage, child).livingBelow;
    // The edge moves from the counted ones to the common ancestor's depth, so countedEdges +
    // mrcaDepthSum, the phylogenetic diversity, stays the same.
    lineage.countedEdges -= 1;
    lineage.sumK -= k;
    lineage.sumKSquared -= k * k;
    lineage.mrcaDepthSum += 1;
    taxon(lineage, root).treeMrca = child;
  }
}

std::int32_t joinSpecies(Lineage& lineage, const GeneRecord& genome) {
  auto [found, added] = lineage.speciesOf.emplace(genome, 0);
  if (added) {
    if (lineage.freeSpecies.empty()) {
      found->second = static_cast<std::int32_t>(lineage.species.size());
      lineage.species.emplace_back();
    } else {
      found->second = lineage.freeSpecies.back();
      lineage.freeSpecies.pop_back();
    }
    lineage.species[std::size_t(found->second)].genome = genome;
  }
  lineage.species[std::size_t(found->second)].livingTaxa += 1;
  return found->second;
}

void leaveSpecies(Lineage& lineage, std::int32_t slot) {
  Species& left = lineage.species[std::size_t(slot)];
  left.livingTaxa -= 1;
  if (left.livingTaxa > 0) return;
  // The species has no cells left here, because removeCellAt takes the cell off before stopLiving.
  // joinSpecies depends on that: on reuse it sets the genome but not the cell count.
  lineage.speciesOf.erase(left.genome);
  lineage.freeSpecies.push_back(slot);
}

void startLiving(Lineage& lineage, std::int32_t slot) {
  Taxon& started = taxon(lineage, slot);
  started.species = joinSpecies(lineage, started.genome);
  started.livingIndex = static_cast<std::int32_t>(lineage.living.size());
  lineage.living.push_back(slot);
  Taxon& root = taxon(lineage, started.root);
  root.treeLiving += 1;
  // The only living taxon of a tree is its own common ancestor, so no edge is counted and only its
  // depth goes into the sum.
  if (root.treeLiving == 1) {
    root.treeMrca = slot;
    lineage.livingTrees += 1;
    lineage.mrcaDepthSum += started.depth;
    return;
  }
  // The common ancestor need not move up: the newcomer's ancestor still holds a cell, so it is
  // that common ancestor or lies below it.
  changePathToMrca(lineage, slot, +1);
}

void stopLiving(Lineage& lineage, std::int32_t slot) {
  Taxon& stopped = taxon(lineage, slot);
  // The last entry fills the gap, which avoids shifting the list. If the taxon is itself the last,
  // it is written over itself, so its index may be cleared only afterwards.
  const std::int32_t last = lineage.living.back();
  lineage.living[std::size_t(stopped.livingIndex)] = last;
  taxon(lineage, last).livingIndex = stopped.livingIndex;
  lineage.living.pop_back();
  stopped.livingIndex = -1;
  leaveSpecies(lineage, stopped.species);
  stopped.species = -1;
  const std::int32_t rootSlot = stopped.root;
  Taxon& root = taxon(lineage, rootSlot);
  root.treeLiving -= 1;
  if (root.treeLiving == 0) {
    lineage.livingTrees -= 1;
    // The last living taxon was the common ancestor, since lowerMrca had come down to it; no
    // counted edge is left in this tree.
    lineage.mrcaDepthSum -= taxon(lineage, root.treeMrca).depth;
    root.treeMrca = noTaxon;
    return;
  }
  if (slot != root.treeMrca) changePathToMrca(lineage, slot, -1);
  lowerMrca(lineage, rootSlot);
}

// A taxon that neither lives nor has a descendant in the lineage leaves it, and so may its
// ancestors after it.
void prune(Lineage& lineage, std::int32_t slot) {
  if (lineage.kept == TaxaKept::all) return;
  while (slot != noTaxon) {
    Taxon& gone = taxon(lineage, slot);
    // In a chain A, B, C where only A and C have cells, the death of C drops C and then B, and
    // stops at A.
    if (gone.lives() || gone.keptChildren > 0) return;
    const std::int32_t ancestor = gone.ancestor;
    gone.inUse = false;
    lineage.freeSlots.push_back(slot);
    if (ancestor != noTaxon) taxon(lineage, ancestor).keptChildren -= 1;
    slot = ancestor;
  }
}

// One cell more (+1) or fewer (-1) of a species.
void changeSpeciesCells(Lineage& lineage, std::int32_t species, int delta) {
  std::int32_t& cells = lineage.species[std::size_t(species)].cells;
  if (cells > 0) lineage.speciesWithCells[std::size_t(cells)] -= 1;
  // The change of a square for a step of one: from 3 to 4 cells it is 2 x 3 + 1 = 7, from 4 to 3
  // it is -8 + 1 = -7. A larger delta would give a wrong sum.
  lineage.squaredCells += std::int64_t{2} * cells * delta + 1;
  cells += delta;
  if (cells > 0) lineage.speciesWithCells[std::size_t(cells)] += 1;
}

void addCell(Lineage& lineage, std::int32_t slot, int position) {
  lineage.taxonAt[std::size_t(position)] = slot;
  lineage.individuals += 1;
  Taxon& gained = taxon(lineage, slot);
  gained.numOrgs += 1;
  gained.totOrgs += 1;
  // This must come before the species is counted below, because startLiving is what gives the
  // taxon its species.
  if (gained.numOrgs == 1) startLiving(lineage, slot);
  changeSpeciesCells(lineage, taxon(lineage, slot).species, +1);
}

void removeCellAt(Lineage& lineage, int position, double world) {
  const std::int32_t slot = lineage.taxonAt[std::size_t(position)];
  lineage.taxonAt[std::size_t(position)] = noTaxon;
  lineage.individuals -= 1;
  Taxon& lost = taxon(lineage, slot);
  lost.numOrgs -= 1;
  // The species is needed here, and stopLiving clears it; prune comes last, as stopLiving still
  // walks the taxon's ancestors.
  changeSpeciesCells(lineage, lost.species, -1);
  if (lost.numOrgs > 0) return;
  lost.destructionTime = world;
  stopLiving(lineage, slot);
  prune(lineage, slot);
}

GeneRecord genesAt(const GeneStore& store, int position) {
  GeneRecord genes;
  std::memcpy(genes.data(), store.genes(position), geneCount);
  return genes;
}

bool sameGenome(const GeneRecord& genome, const std::uint8_t* genes) {
  return wordsOf(genome.data()) == wordsOf(genes);
}

void bear(Lineage& lineage, int position, int parentPosition, const GeneStore& next, double world) {
  const std::int32_t parent =
      parentPosition > 0 ? lineage.taxonAt[std::size_t(parentPosition)] : noTaxon;
  if (parent != noTaxon && sameGenome(taxon(lineage, parent).genome, next.genes(position))) {
    addCell(lineage, parent, position);
    return;
  }
  addCell(lineage, foundTaxon(lineage, parent, genesAt(next, position), world), position);
}

}  // namespace

void commitLineage(Lineage& lineage, const std::vector<int>& changedPositions,
                   const GeneStore& next, double world) {
  // The children that stand at the end of the cycle, each once (its parent's position is
  // turned negative when it is taken), in increasing position.
  std::vector<int>& births = lineage.births;
  births.clear();
  for (const int position : changedPositions) {
    std::int32_t& parent = lineage.parentOf[std::size_t(position)];
    if (parent <= 0) continue;
    births.push_back(position);
    // A position listed twice is taken once: parent 3 becomes -3, the second visit skips it, and
    // the next loop reads 3 back and resets the entry to 0.
    parent = -parent;
  }
  // Sorting makes the ids independent of the order in which the cycle changed the positions.
  std::sort(births.begin(), births.end());
  // Births first: a parent that dies in the same cycle still holds its taxon for its child.
  for (const int position : births) {
    std::int32_t& parent = lineage.parentOf[std::size_t(position)];
    const int parentPosition = -parent;
    parent = 0;
    if (lineage.taxonAt[std::size_t(position)] == noTaxon && next.anyGene(position))
      bear(lineage, position, parentPosition, next, world);
  }
  for (const int position : changedPositions) {
    if (lineage.taxonAt[std::size_t(position)] != noTaxon && !next.anyGene(position))
      removeCellAt(lineage, position, world);
  }
}

void placeInLineage(Lineage& lineage, int position, const GeneRecord& genes, double world) {
  if (lineage.taxonAt[std::size_t(position)] != noTaxon) removeCellAt(lineage, position, world);
  // A record of zeros is an empty position. Any other founds a root of its own, even if a living
  // taxon has the same genes; the two then share a species.
  if (genes == GeneRecord{}) return;
  addCell(lineage, foundTaxon(lineage, noTaxon, genes, world), position);
}

void rootLineage(Lineage& lineage, const GeneStore& current, double world) {
  lineage = emptyLineage(lineage.kept, lineage.positions());
  // A world whose generations are not open yet (before start-up) holds no cell.
  if (!current.isOpen()) return;
  std::map<GeneRecord, std::int32_t> roots;
  for (int position = 1; position <= lineage.positions(); ++position) {
    if (!current.anyGene(position)) continue;
    const GeneRecord genes = genesAt(current, position);
    auto found = roots.find(genes);
    if (found == roots.end())
      found = roots.emplace(genes, foundTaxon(lineage, noTaxon, genes, world)).first;
    addCell(lineage, found->second, position);
  }
}

namespace {

// Cell counts, ancestors, keptChildren, taxonAt and individuals are left alone: the rebuild takes
// them as given.
void forgetFigures(Lineage& lineage) {
  lineage.living.clear();
  std::fill(lineage.speciesWithCells.begin(), lineage.speciesWithCells.end(), 0);
  lineage.squaredCells = 0;
  lineage.species.clear();
  lineage.freeSpecies.clear();
  lineage.speciesOf.clear();
  lineage.livingTrees = lineage.mrcaDepthSum = 0;
  lineage.countedEdges = lineage.sumK = lineage.sumKSquared = 0;
  for (Taxon& each : lineage.taxa) {
    each.livingBelow = each.livingChildren = each.livingChildXor = each.treeLiving = 0;
    each.treeMrca = noTaxon;
    each.livingIndex = each.species = -1;
  }
}

// Children come after their ancestors, so one pass from the last to the first sums every
// subtree.
void countLivingBelow(Lineage& lineage, const std::vector<std::int32_t>& order) {
  for (auto at = order.rbegin(); at != order.rend(); ++at) {
    Taxon& below = taxon(lineage, *at);
    below.livingBelow += below.lives() ? 1 : 0;
    if (below.ancestor == noTaxon || below.livingBelow == 0) continue;
    const std::int64_t k = below.livingBelow;
    Taxon& parent = taxon(lineage, below.ancestor);
    parent.livingBelow += below.livingBelow;
    parent.livingChildren += 1;
    parent.livingChildXor ^= *at;
    lineage.countedEdges += 1;
    lineage.sumK += k;
    lineage.sumKSquared += k * k;
  }
}

}  // namespace

void rebuildLineage(Lineage& lineage) {
  forgetFigures(lineage);
  const std::vector<std::int32_t> order = taxaInOrder(lineage);
  for (const std::int32_t slot : order) {
    Taxon& each = taxon(lineage, slot);
    if (!each.lives()) continue;
    each.livingIndex = static_cast<std::int32_t>(lineage.living.size());
    lineage.living.push_back(slot);
    each.species = joinSpecies(lineage, each.genome);
    // Cell by cell, because changeSpeciesCells is right only for steps of one.
    for (std::int64_t cell = 0; cell < each.numOrgs; ++cell)
      changeSpeciesCells(lineage, each.species, +1);
  }
  countLivingBelow(lineage, order);
  for (const std::int32_t slot : order) {
    Taxon& root = taxon(lineage, slot);
    if (root.ancestor != noTaxon || root.livingBelow == 0) continue;
    root.treeLiving = root.livingBelow;
    // All edges have been counted by now, so the search starts at the root, at depth 0, and
    // lowerMrca takes out each edge it passes.
    root.treeMrca = slot;
    lineage.livingTrees += 1;
    lowerMrca(lineage, slot);
  }
  if (lineage.kept == TaxaKept::all) return;
  for (auto at = order.rbegin(); at != order.rend(); ++at) {
    Taxon& gone = taxon(lineage, *at);
    if (gone.livingBelow > 0) continue;
    gone.inUse = false;
    lineage.freeSlots.push_back(*at);
    if (gone.ancestor != noTaxon) taxon(lineage, gone.ancestor).keptChildren -= 1;
  }
}

TreeFigures treeFigures(const Lineage& lineage) {
  TreeFigures figures;
  const auto n = static_cast<std::int64_t>(lineage.living.size());
  figures.taxa = n;
  figures.phylogeneticDiversity = lineage.countedEdges + lineage.mrcaDepthSum;
  if (lineage.livingTrees != 1) return figures;
  figures.mrcaDepth = lineage.mrcaDepthSum;
  if (n >= 2) {
    // An edge with k of the n living taxa below it lies between k x (n - k) pairs, which sums to
    // this. Take siblings A and B under a dead ancestor and C, a child of B: k is 1, 2 and 1, so 3
    // x 4 - 6 = 6 over 3 pairs, a mean of 2.
    const std::int64_t pairDistances = n * lineage.sumK - lineage.sumKSquared;
    const std::int64_t pairs = n * (n - 1) / 2;
    figures.meanPairwiseDistance = double(pairDistances) / double(pairs);
  }
  return figures;
}

std::vector<std::int32_t> taxaInOrder(const Lineage& lineage) {
  std::vector<std::int32_t> slots;
  for (std::size_t slot = 0; slot < lineage.taxa.size(); ++slot)
    if (lineage.taxa[slot].inUse) slots.push_back(static_cast<std::int32_t>(slot));
  std::sort(slots.begin(), slots.end(), [&](std::int32_t a, std::int32_t b) {
    return lineage.taxa[std::size_t(a)].id < lineage.taxa[std::size_t(b)].id;
  });
  return slots;
}

}  // namespace tavo
