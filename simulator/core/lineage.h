#pragma once
// The world's lineage beside the operations that change a world between cycles: each does
// nothing while no lineage is kept.

#include <cstdint>
#include <span>

#include "simulator/core/taxa.h"
#include "simulator/core/world.h"

namespace tavo {

// From now on the world keeps its lineage; the cells it holds found a root for each distinct
// gene record.
void startLineage(World& world, TaxaKept kept);
// The same with the lineage a saved world brought (its bytes), when they are a whole lineage of
// the world's cells; says whether they were.
bool startLineage(World& world, TaxaKept kept, std::span<const std::uint8_t> saved);

// A cell placed at `position` between cycles (the empty record removes what stood there).
void noteCellPlaced(World& world, int position, const GeneRecord& genes);

// The whole world was replaced (a load without a lineage of its own): new roots.
void noteWorldReplaced(World& world);

}  // namespace tavo
