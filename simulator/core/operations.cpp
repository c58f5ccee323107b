/*
 * Changes a world between cycles: single cells, terrain, mutation frequency, clearing, or a whole
 * saved world. Cell changes go into both generations, then to the lineage. A load copies the saved
 * state first, then settles where draws come from, and deals with the lineage last.
 */
#include "simulator/core/operations.h"

#include <utility>
#include <vector>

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

void clearWorld(World& world) {
  // The cells are listed before any is removed: each write makes the occupancy read anew.
  std::vector<int> cells;
  for (int position = 1; position <= positionCount; ++position) {
    if (occupied(world, position)) cells.push_back(position);
  }
  for (const int position : cells) placeCell(world, position, GeneRecord{});
}

DrawsAfterLoad drawsAfterLoad(Loader loader, bool seedGiven, bool fileHasGenerator) {
  // The console never answers with a seed, given or from the clock.
  if (loader == Loader::console) {
    return seedGiven && fileHasGenerator ? DrawsAfterLoad::savedGenerator
                                         : DrawsAfterLoad::asBefore;
  }
  if (seedGiven) return DrawsAfterLoad::givenSeed;
  return fileHasGenerator ? DrawsAfterLoad::savedGenerator : DrawsAfterLoad::clockSeed;
}

void applySavedWorld(World& world, const SavedWorld& saved) {
  for (int position = 1; position <= positionCount; ++position) {
    // Written directly instead of through placeCell, because the lineage is replaced as a whole at
    // the end. That step needs the new genes and cycle number in place.
    world.currentGeneration.write(position, saved.genes[position - 1]);
    world.nextGeneration.write(position, saved.genes[position - 1]);
  }
  world.map = saved.map;
  world.energy = saved.energy;
  world.cycleNumber = saved.cycleNumber;
  world.mutationFrequency = saved.mutationFrequency;
  const bool seeded = world.random.source() == DrawSource::seeded;
  if (drawsAfterLoad(Loader::console, seeded, saved.generator.has_value()) ==
      DrawsAfterLoad::savedGenerator) {
    // The rule picks the saved generator just when the file has one, so the optional holds a value
    // here.
    world.random = RandomSource::resumed(*saved.generator);
  }
  // A world that keeps a lineage takes the file's own, or founds new roots.
  if (world.lineage) startLineage(world, world.lineage->kept, saved.lineage);
}

}  // namespace tavo
