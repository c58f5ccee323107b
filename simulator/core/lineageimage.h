#pragma once
// The lineage as bytes, for a saved world, and back. Little-endian throughout:
//
//   size      content
//   8         the next id to give
//   8         T, the number of taxa, then T times, in increasing id:
//   8           id
//   8           ancestor's id (0 for a root; always an earlier id)
//   8 + 8       origin and destruction time (IEEE doubles; the destruction time is +inf while
//               the taxon lives)
//   8 x 3       tot_orgs, num_offspring, 0 (kept free)
//   20          genome
//   P x 8     each position's taxon id (0 for an empty position), P the world's positions
//
// num_orgs and depth are not stored: the positions and the ancestors give them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "simulator/core/taxa.h"

namespace tavo {

std::vector<std::uint8_t> encodeLineage(const Lineage& lineage);

// Nothing unless the bytes are a whole lineage whose taxa stand where `current` holds their
// genomes, and every cell of `current` has a taxon. Kept as `kept` says: taxa without a living
// descendant are left out of an ancestry.
std::optional<Lineage> decodeLineage(std::span<const std::uint8_t> bytes, const GeneStore& current,
                                     TaxaKept kept);

}  // namespace tavo
