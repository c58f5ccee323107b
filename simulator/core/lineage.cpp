#include "simulator/core/lineage.h"

namespace tavo {

void startLineage(World& world, TaxaKept kept) {
  world.lineage = emptyLineage(kept);
  noteWorldReplaced(world);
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
