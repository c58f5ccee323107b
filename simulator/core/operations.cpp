#include "simulator/core/operations.h"

#include <utility>

#include "simulator/core/lineage.h"

namespace tavo {

void placeCell(World& world, int position, const GeneRecord& genes) {
  world.currentGeneration.write(position, genes);
  world.nextGeneration.write(position, genes);
  noteCellPlaced(world, position, genes);
}

void setTerrain(World& world, std::string map) { world.map = std::move(map); }

void setMutationFrequency(World& world, std::int16_t frequency) {
  world.mutationFrequency = frequency;
}

}  // namespace tavo
