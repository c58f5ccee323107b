#pragma once
// For the lineage's tests: the engine's cycle with every birth traced (which cell's child was
// written at which position), and a plain model of the taxa built from that trace alone, keeping
// every taxon and recounting the tree's figures from scratch.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "simulator/core/engine.h"
#include "simulator/core/taxa.h"
#include "simulator/core/world.h"
#include "tests/simulator/core/worldfixture.h"

namespace tavo::testing {

// gress.cel: lives on terrain 1 and 2 and fills the start-up map.
inline const GeneRecord grassGenes =
    genesOf({0, 2, 2, 0, 0, 0, 0, 0, 1, 40, 3, 2, 15, 5, 8, 15, 15, 15, 15, 15});

// A world of records in memory at cycle 1, drawing from PCG32 seeded with `seed`.
inline World seededWorld(std::uint64_t seed, int mutation) {
  World world;
  useCompactGenerations(world);
  world.random = RandomSource::seeded(seed);
  world.mutationFrequency = static_cast<std::int16_t>(mutation);
  world.cycleNumber = 1;
  return world;
}

struct Birth {
  int child = 0;
  int parent = 0;
};

// One cycle of the engine's own, its births heard through the world's seam: `atCommit` gets them
// where the cycle commits, while the next generation still stands apart from the current one.
inline void runTracedCycle(World& world,
                           const std::function<void(const std::vector<Birth>&)>& atCommit) {
  std::vector<Birth> births;
  world.seam.born = [&](int child, int parent) { births.push_back({child, parent}); };
  world.seam.committing = [&] { atCommit(births); };
  struct Detach {
    World& world;
    ~Detach() {
      world.seam.born = nullptr;
      world.seam.committing = nullptr;
    }
  } detach{world};
  advanceCycle(world, Census::skip);
}

inline GeneRecord currentGenesAt(const World& world, int position) {
  GeneRecord genes;
  std::memcpy(genes.data(), world.currentGeneration.genes(position), geneCount);
  return genes;
}

inline GeneRecord nextGenesAt(const World& world, int position) {
  GeneRecord genes;
  std::memcpy(genes.data(), world.nextGeneration.genes(position), geneCount);
  return genes;
}

struct ModelTaxon {
  std::uint64_t ancestor = 0;  // 0 for a root
  double origin = 0;
  double destruction = std::numeric_limits<double>::infinity();
  std::int64_t numOrgs = 0;
  std::int64_t totOrgs = 0;
  std::int64_t numOffspring = 0;
  std::int64_t depth = 0;
  GeneRecord genome{};
};

// Taxa by id (id k at k - 1), every one ever founded.
struct TaxaModel {
  std::vector<ModelTaxon> taxa;
  std::map<int, std::uint64_t> at;  // position to taxon id

  ModelTaxon& taxon(std::uint64_t id) { return taxa[id - 1]; }

  std::uint64_t found(std::uint64_t ancestor, const GeneRecord& genome, double time) {
    ModelTaxon founded;
    founded.ancestor = ancestor;
    founded.origin = time;
    founded.genome = genome;
    if (ancestor != 0) {
      founded.depth = taxon(ancestor).depth + 1;
      taxon(ancestor).numOffspring += 1;
    }
    taxa.push_back(founded);
    return taxa.size();
  }
  void add(std::uint64_t id, int position) {
    at[position] = id;
    taxon(id).numOrgs += 1;
    taxon(id).totOrgs += 1;
  }
  void remove(int position, double time) {
    const std::uint64_t id = at.at(position);
    at.erase(position);
    if (--taxon(id).numOrgs == 0) taxon(id).destruction = time;
  }

  // The world before its commit: the births the trace saw, the last one at a position counting.
  void commit(const World& world, const std::vector<Birth>& births, double time) {
    std::map<int, int> parentOf;
    for (const Birth& birth : births) parentOf[birth.child] = birth.parent;
    for (const auto& [child, parent] : parentOf) {
      const GeneRecord genes = nextGenesAt(world, child);
      if (genes == GeneRecord{}) continue;
      const std::uint64_t parentTaxon = at.at(parent);
      add(genes == taxon(parentTaxon).genome ? parentTaxon : found(parentTaxon, genes, time),
          child);
    }
    std::vector<int> died;
    for (const auto& [position, id] : at)
      if (!parentOf.contains(position) && nextGenesAt(world, position) == GeneRecord{})
        died.push_back(position);
    for (const int position : died) remove(position, time);
  }

  std::set<std::uint64_t> living() const {
    std::set<std::uint64_t> ids;
    for (const auto& [position, id] : at) ids.insert(id);
    return ids;
  }
  // The living and every ancestor of one.
  std::set<std::uint64_t> ancestry() {
    std::set<std::uint64_t> ids;
    for (std::uint64_t id : living())
      for (; id != 0 && ids.insert(id).second; id = taxon(id).ancestor) {
      }
    return ids;
  }
  std::uint64_t rootOf(std::uint64_t id) {
    while (taxon(id).ancestor != 0) id = taxon(id).ancestor;
    return id;
  }
  std::int64_t distance(std::uint64_t a, std::uint64_t b) {
    std::int64_t edges = 0;
    while (a != b) {
      if (taxon(a).depth >= taxon(b).depth)
        a = taxon(a).ancestor;
      else
        b = taxon(b).ancestor;
      edges += 1;
    }
    return edges;
  }

  // The tree's figures counted afresh.
  TreeFigures figures() {
    TreeFigures counted;
    const std::set<std::uint64_t> alive = living();
    const std::vector<std::uint64_t> ids(alive.begin(), alive.end());
    counted.taxa = std::int64_t(ids.size());
    std::set<std::uint64_t> roots;
    for (const std::uint64_t id : ids) roots.insert(rootOf(id));
    counted.phylogeneticDiversity = std::int64_t(ancestry().size() - roots.size());
    if (roots.size() != 1) return counted;
    std::uint64_t mrca = ids.front();
    for (const std::uint64_t id : ids) {
      while (distance(mrca, id) != taxon(id).depth - taxon(mrca).depth) mrca = taxon(mrca).ancestor;
    }
    counted.mrcaDepth = taxon(mrca).depth;
    if (ids.size() < 2) return counted;
    std::int64_t sum = 0;
    for (std::size_t a = 0; a < ids.size(); ++a)
      for (std::size_t b = a + 1; b < ids.size(); ++b) sum += distance(ids[a], ids[b]);
    const auto n = std::int64_t(ids.size());
    const std::int64_t pairs = n * (n - 1) / 2;
    counted.meanPairwiseDistance = double(sum) / double(pairs);
    return counted;
  }
};

}  // namespace tavo::testing
