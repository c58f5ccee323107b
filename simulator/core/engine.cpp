#include "simulator/core/engine.h"

#include <cstring>

#include "shared/basictypes.h"
#include "shared/failures.h"
#include "simulator/core/actions.h"
#include "simulator/core/census.h"

namespace tavo {

namespace {

void noticeBetweenSteps(const World& world) {
  if (world.seam.betweenSteps) world.seam.betweenSteps();
}

// Turns read the terrain in force and write terrain changes to the next map only, so that they
// take effect together in the next cycle.
void processAllPositions(World& world) {
  const WorldSize size = world.size;
  for (int row = 1; row <= size.rows; ++row) {
    processPositions(world, size.positionAt(row, 1), size.positionAt(row, size.columns));
    noticeBetweenSteps(world);
  }
}

}  // namespace

void commitGeneration(World& world) {
  world.currentGeneration.copyRecordsFrom(world.nextGeneration);
  world.changedPositions.clear();
}

namespace {

// Between cycles both generations hold the same records (every change made then writes both),
// so the commit needs to copy only what the cycle wrote.
// The occupancy follows the records the commit copies, so that the next cycle need not read
// them all again.
// The species tally is kept through the commit only where it will be asked for: in a cycle
// whose census is taken, and after a cycle whose species were asked for (a condition on the
// species asks after every cycle). Elsewhere keeping it would cost more than counting afresh.
void commitChanges(World& world, Census census) {
  if (world.seam.committing) world.seam.committing();
  // The lineage reads the generation the children came from, so it goes first.
  if (world.lineage)
    commitLineage(*world.lineage, world.changedPositions, world.nextGeneration,
                  world.cycleNumber + 1);
  const std::uint64_t before = world.currentGeneration.version();
  const bool speciesWereValid =
      world.speciesVersion == before && (census == Census::take || world.speciesAsked);
  world.speciesAsked = false;
  // While the occupancy is current, the compact copy of the genes is what the current records
  // hold, and it is in the cache: the turns read it. Compact records are that copy.
  const bool occupancyCurrent = world.occupancyVersion == before;
  const bool compact = world.currentGeneration.isCompact();
  const bool genesCurrent = occupancyCurrent || compact;
  for (const int position : world.changedPositions) {
    if (speciesWereValid) {
      const RecordWords old =
          wordsOf(genesCurrent ? world.currentGenes[std::size_t(position)].data()
                               : world.currentGeneration.genes(position));
      const RecordWords fresh = wordsOf(world.nextGeneration.genes(position));
      if (!old.empty()) world.speciesTally.remove(old);
      if (!fresh.empty()) world.speciesTally.add(fresh);
    }
    world.currentGeneration.copyRecordFrom(world.nextGeneration, position);
    const std::uint8_t holds = world.nextGeneration.anyGene(position) ? 1 : 0;
    world.occupiedPositions += holds - world.occupancy[std::size_t(position)];
    world.occupancy[std::size_t(position)] = holds;
    if (!compact) {
      std::memcpy(world.mirroredGenes[std::size_t(position)].data(),
                  world.nextGeneration.genes(position), geneCount);
    }
  }
  if (occupancyCurrent) world.occupancyVersion = world.currentGeneration.version();
  if (speciesWereValid) world.speciesVersion = world.currentGeneration.version();
  world.changedPositions.clear();
}

}  // namespace

StatisticsRecord takeStatistics(World& world) {
  StatisticsRecord record;
  record.cycleNumber = world.cycleNumber;
  record.individuals = world.individualCount;
  record.mutationFrequency = world.mutationFrequency;
  record.terrainCounts = terrainCounts(world);
  record.species = countSpeciesOnce(world);
  return record;
}

namespace {

// A database file cut short from outside cannot hold the world any more: a clear failure at the
// cycle's end, never a crash in the middle of it.
void checkDatabase(const World& world) {
  if (world.currentGeneration.shortened() || world.nextGeneration.shortened())
    throw Failure(failure::inputPastEnd);
}

}  // namespace

CycleReport advanceCycle(World& world, Census census) {
  // The counter could not go past the largest cycle number and still be saved and loaded.
  if (world.cycleNumber >= static_cast<double>(largestCycle)) throw Failure(failure::overflow);
  checkDatabase(world);
  world.nextMap = world.map;
  world.changedPositions.clear();
  processAllPositions(world);
  commitChanges(world, census);
  checkDatabase(world);
  noticeBetweenSteps(world);
  world.cycleNumber += 1;
  world.map = world.nextMap;
  world.individualCount = countIndividuals(world);
  CycleReport report;
  report.cycleNumber = world.cycleNumber;
  report.individuals = world.individualCount;
  if (census == Census::take) report.statistics = takeStatistics(world);
  return report;
}

}  // namespace tavo
