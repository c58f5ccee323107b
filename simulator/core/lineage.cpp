/*
 * Starts, loads and updates the lineage a world carries between cycles; later changes pass through
 * unnoticed while the world holds none.
 */
#include "simulator/core/lineage.h"

#include <utility>

#include "simulator/core/lineageimage.h"

namespace tavo {

void startLineage(World& world, TaxaKept kept) {
  // The empty lineage must be in place first, since noteWorldReplaced gives roots only to a
  // lineage that exists.
  world.lineage = emptyLineage(kept, world.size.positions());
  noteWorldReplaced(world);
}

bool startLineage(World& world, TaxaKept kept, std::span<const std::uint8_t> saved) {
  if (!saved.empty()) {
    std::optional<Lineage> loaded = decodeLineage(saved, world.currentGeneration, kept);
    if (loaded) {
      world.lineage = std::move(*loaded);
      return true;
    }
  }
  // Reached with no saved bytes or refused ones; the world's own lineage is untouched until here.
  startLineage(world, kept);
  return false;
}

void noteCellPlaced(World& world, int position, const GeneRecord& genes) {
  if (world.lineage)
    placeInLineage(*world.lineage, position, genes, placementTime(world.cycleNumber));
}

void noteWorldReplaced(World& world) {
  if (world.lineage)
    rootLineage(*world.lineage, world.currentGeneration, placementTime(world.cycleNumber));
}

}  // namespace tavo
