/*
 * Changes a World while no cycle is running: single cells, terrain, mutation frequency, the start
 * of a run, the source of its random draws, or everything at once from a SavedWorld. Cell edits go
 * through writeCell, which updates both generations and then the lineage, and they end with
 * recount. A load keeps a fixed order: applyWorldOf copies the records and plain values,
 * applyDraws picks the generator, then the lineage is started and the cells are counted.
 */
#include "simulator/core/operations.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "simulator/core/lineage.h"

namespace tavo {

namespace {

// Leaves individualCount as it was, so that clearWorld can write many cells and count once; a
// caller must end with recount.
void writeCell(World& world, int position, const GeneRecord& genes) {
  writeBothGenerations(world, position, genes);
  noteCellPlaced(world, position, genes);
}

// Once an operation has written its records: the count follows the occupancy, which reads the
// records again only when they were written from elsewhere.
void recount(World& world) { world.individualCount = countIndividuals(world); }

}  // namespace

void placeCell(World& world, int position, const GeneRecord& genes) {
  writeCell(world, position, genes);
  recount(world);
}

void setTerrain(World& world, std::string map) { world.map = std::move(map); }

void setMutationFrequency(World& world, std::int16_t frequency) {
  world.mutationFrequency = frequency;
}

void clearWorld(World& world) {
  // The cells are listed before any is removed: each write makes the occupancy read anew.
  std::vector<int> cells;
  for (int position = 1; position <= world.size.positions(); ++position) {
    if (occupied(world, position)) cells.push_back(position);
  }
  for (const int position : cells) writeCell(world, position, GeneRecord{});
  recount(world);
}

std::string tooManyCycles(std::uint64_t counter) {
  return "from cycle " + std::to_string(firstCycleAt(counter)) + " at most " +
         std::to_string(cyclesLeftFrom(counter)) + " cycles can be counted";
}

// A second call changes nothing and returns false, as does a call on a loaded world that already
// stands at a later cycle.
bool startRun(World& world) {
  if (world.cycleNumber != 0) return false;
  world.cycleNumber = 1;
  return true;
}

DrawsAfterLoad drawsAfterLoad(Loader loader, bool seedGiven, bool fileHasGenerator) {
  if (loader == Loader::console) {
    // A seeded console run that loads a file without a generator goes on with its own seeded
    // draws.
    return seedGiven && fileHasGenerator ? DrawsAfterLoad::savedGenerator
                                         : DrawsAfterLoad::asBefore;
  }
  // The given seed is tested first, so it wins even when the file has a generator.
  if (seedGiven) return DrawsAfterLoad::givenSeed;
  return fileHasGenerator ? DrawsAfterLoad::savedGenerator : DrawsAfterLoad::clockSeed;
}

std::uint64_t seedRun(World& world, std::optional<std::uint64_t> seed, ClockSeed clockSeed) {
  // The optional is tested, not its value: a given seed of 0 counts as given, and the clock is not
  // asked.
  const std::uint64_t chosen = seed ? *seed : clockSeed();
  world.random = RandomSource::seeded(chosen);
  return chosen;
}

namespace {

// A world keeps its size for its life: a loader makes the world of the file's size first.
void applyWorldOf(World& world, const SavedWorld& saved) {
  // Checked before the first write, so a throw leaves the world as it was.
  if (saved.size != world.size || saved.genes.size() != std::size_t(world.size.positions()) ||
      saved.energy.size() != std::size_t(world.size.positions()))
    throw std::logic_error("a saved world of another size than the world it is loaded into");
  for (int position = 1; position <= world.size.positions(); ++position) {
    // Positions count from 1 and the saved vector from 0: position 1 takes genes[0].
    world.currentGeneration.write(position, saved.genes[position - 1]);
    world.nextGeneration.write(position, saved.genes[position - 1]);
  }
  world.map = saved.map;
  world.energy = saved.energy;
  world.cycleNumber = saved.cycleNumber;
  world.mutationFrequency = saved.mutationFrequency;
}

LoadedDraws applyDraws(World& world, const SavedWorld& saved, const LoadRequest& request,
                       ClockSeed clockSeed) {
  const bool seedGiven = request.loader == Loader::console
                             ? world.random.source() == DrawSource::seeded
                             : request.seed.has_value();
  LoadedDraws loaded;
  loaded.draws = drawsAfterLoad(request.loader, seedGiven, saved.generator.has_value());
  switch (loaded.draws) {
    case DrawsAfterLoad::asBefore: break;
    case DrawsAfterLoad::savedGenerator:
      world.random = RandomSource::resumed(*saved.generator);
      break;
    case DrawsAfterLoad::givenSeed:
    case DrawsAfterLoad::clockSeed:
      // One call serves both cases: givenSeed arises only when request.seed has a value, clockSeed
      // only when it has none.
      loaded.seed = seedRun(world, request.seed, clockSeed);
      // With a given seed the file's generator would not have been used, so its damage goes
      // unmentioned.
      if (loaded.draws == DrawsAfterLoad::clockSeed && saved.generatorDamaged) {
        loaded.warning = request.file + ": the generator record is damaged; seeded anew with " +
                         std::to_string(*loaded.seed);
      }
      break;
  }
  return loaded;
}

}  // namespace

LoadedDraws applySavedWorld(World& world, const SavedWorld& saved, const LoadRequest& request,
                            ClockSeed clockSeed) {
  applyWorldOf(world, saved);
  LoadedDraws loaded = applyDraws(world, saved, request, clockSeed);
  // A world that keeps a lineage takes the file's own, or founds new roots.
  if (world.lineage) startLineage(world, world.lineage->kept, saved.lineage);
  // applyWorldOf writes the generations directly, without counting, so the count is renewed here.
  recount(world);
  return loaded;
}

}  // namespace tavo
