#include "simulator/core/engine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "shared/basictypes.h"
#include "shared/failures.h"
#include "simulator/core/actions.h"
#include "simulator/core/census.h"

namespace tavo {

namespace {

void noticeBetweenSteps(const World& world) {
  if (world.seam.betweenSteps) world.seam.betweenSteps();
}

// Between cycles both generations hold the same records (every change made then writes both),
// so the commit needs to copy only what the cycle wrote.
// The occupancy follows the records the commit copies, so that the next cycle need not read
// them all again.
// The species tally is kept through the commit only where it will be asked for: in a cycle
// whose census is taken, and after a cycle whose species were asked for (a condition on the
// species asks after every cycle). Elsewhere keeping it would cost more than counting afresh.
struct Commit {
  Commit(World& world, Census census)
      : before(world.currentGeneration.version()),
        speciesWereValid(world.speciesVersion == before &&
                         (census == Census::take || world.speciesAsked)),
        occupancyCurrent(world.occupancyVersion == before),
        compact(world.currentGeneration.isCompact()) {}

  std::uint64_t before;
  bool speciesWereValid;
  bool occupancyCurrent;
  // While the occupancy is current, the compact copy of the genes is what the current records
  // hold, and it is in the cache: the turns read it. Compact records are that copy.
  bool compact;
  bool genesCurrent() const { return occupancyCurrent || compact; }
};

void commitPosition(World& world, const Commit& commit, int position) {
  if (commit.speciesWereValid) {
    const RecordWords old =
        wordsOf(commit.genesCurrent() ? world.currentGenes[std::size_t(position)].data()
                                      : world.currentGeneration.genes(position));
    const RecordWords fresh = wordsOf(world.nextGeneration.genes(position));
    if (!old.empty()) world.speciesTally.remove(old);
    if (!fresh.empty()) world.speciesTally.add(fresh);
  }
  world.currentGeneration.copyRecordFrom(world.nextGeneration, position);
  const std::uint8_t holds = world.nextGeneration.anyGene(position) ? 1 : 0;
  world.occupiedPositions += holds - world.occupancy[std::size_t(position)];
  world.occupancy[std::size_t(position)] = holds;
  if (!commit.compact) {
    std::memcpy(world.mirroredGenes[std::size_t(position)].data(),
                world.nextGeneration.genes(position), geneCount);
  }
}

void finishCommit(World& world, const Commit& commit) {
  world.speciesAsked = false;
  if (commit.occupancyCurrent) world.occupancyVersion = world.currentGeneration.version();
  if (commit.speciesWereValid) world.speciesVersion = world.currentGeneration.version();
  world.changedPositions.clear();
}

// The whole cycle's changes at once, after every turn: what follows the cycle from outside (the
// lineage, the seam) sees the generation the children came from as it stood.
void commitChanges(World& world, Census census) {
  if (world.seam.committing) world.seam.committing();
  // The lineage reads the generation the children came from, so it goes first.
  if (world.lineage)
    commitLineage(*world.lineage, world.changedPositions, world.nextGeneration,
                  world.cycleNumber + 1);
  const Commit commit(world, census);
  for (const int position : world.changedPositions) commitPosition(world, commit, position);
  finishCommit(world, commit);
}

// In a world of compact records that nobody follows, rows' changes are committed once no turn
// can change or read them: a turn reads the current generation only at its own position and
// the occupancy one row either side, and places children one row either side, so once row r
// has had its turns, row r - 1 and the rows before it are done. Their records are still in the
// processor's cache then, where a commit after the last row finds a large world's long gone. A
// row's free neighbours, made just before its turns, read only rows not yet committed.
bool commitsRowByRow(const World& world) {
  return world.currentGeneration.isCompact() && !world.lineage && !world.seam.committing &&
         !world.seam.born;
}

// Rows are committed some thousands of positions at a time: enough that a commit's own cost is
// small beside the turns', few enough that their records are still in the cache. A classic
// world commits after its last row.
constexpr int positionsACommit = 4096;

// Commits the changes at positions up to `last` and keeps the rest, in their order.
void commitUpTo(World& world, const Commit& commit, int last) {
  std::vector<int>& changed = world.changedPositions;
  std::size_t kept = 0;
  for (const int position : changed) {
    if (position <= last) {
      commitPosition(world, commit, position);
    } else {
      changed[kept++] = position;
    }
  }
  changed.resize(kept);
  // The turns still to come must find the occupancy they were prepared for.
  world.occupancyVersion = world.currentGeneration.version();
}

// Turns read the terrain in force and list their terrain changes, which take effect together in
// the next cycle.
void turnsAndCommit(World& world, Census census) {
  const WorldSize size = world.size;
  if (!commitsRowByRow(world)) {
    for (int row = 1; row <= size.rows; ++row) {
      processPositions(world, size.positionAt(row, 1), size.positionAt(row, size.columns));
      noticeBetweenSteps(world);
    }
    commitChanges(world, census);
    return;
  }
  prepareTurns(world);
  const Commit commit(world, census);
  const int rowsACommit = std::max(1, positionsACommit / size.columns);
  for (int row = 1; row <= size.rows; ++row) {
    processPositions(world, size.positionAt(row, 1), size.positionAt(row, size.columns));
    if (row > rowsACommit && row % rowsACommit == 0)
      commitUpTo(world, commit, size.positionAt(row - 1, size.columns));
    noticeBetweenSteps(world);
  }
  commitUpTo(world, commit, size.positions());
  finishCommit(world, commit);
}

}  // namespace

void commitGeneration(World& world) {
  world.currentGeneration.copyRecordsFrom(world.nextGeneration);
  world.changedPositions.clear();
}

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
  world.terrainChanges.clear();
  world.changedPositions.clear();
  turnsAndCommit(world, census);
  checkDatabase(world);
  noticeBetweenSteps(world);
  world.cycleNumber += 1;
  for (const TerrainChange& change : world.terrainChanges)
    world.map[std::size_t(change.position - 1)] = change.terrain;
  world.terrainChanges.clear();
  world.individualCount = countIndividuals(world);
  CycleReport report;
  report.cycleNumber = world.cycleNumber;
  report.individuals = world.individualCount;
  if (census == Census::take) report.statistics = takeStatistics(world);
  return report;
}

}  // namespace tavo
