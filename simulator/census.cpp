/*
 * Counts terrain classes and species over the world's positions and appends the figures to the
 * statistics log. TakeCensus drives it, passing each figure through appendLine and statisticsLine;
 * the order of its calls is the layout of the record, 3 + 8 + 1 = 12 lines. CountSpecies also
 * stores its result in the world, so taking a census refreshes that figure.
 */
#include "simulator/census.h"

#include <cstring>
#include <span>
#include <string_view>
#include <unordered_set>

#include "shared/numbers.h"

namespace tavo {

namespace {

struct RecordHash {
  // FNV-1a over all 20 bytes: records that differ in any one byte hash apart.
  std::size_t operator()(const GeneRecord& genes) const {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : genes) {
      hash ^= byte;
      // The product wraps modulo 2^64, as unsigned arithmetic defines and this hash expects.
      hash *= 1099511628211ull;
    }
    return std::size_t(hash);
  }
};

void appendLine(PosixFile& log, double value) {
  const std::string line = statisticsLine(value);
  log.append(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

}  // namespace

std::string statisticsLine(double value) { return numberText(value) + "\r\n"; }

float CountTerrainClass(const World& world, int k) {
  float count = 0;
  // Positions count from 1, and the last one is included.
  for (int position = 1; position <= positionCount; ++position) {
    if (terrainValue(world.map, position) == k) count += 1;
  }
  return count;
}

std::int16_t CountSpecies(World& world) {
  std::unordered_set<GeneRecord, RecordHash> found;
  // Room for more records than there are positions, so the set does not rehash while it fills.
  found.reserve(2 * positionCount);
  for (int position = 1; position <= positionCount; ++position) {
    const GeneRecord genes = world.currentGeneration.read(position);
    // An all-zero record is an empty position and is left out. Equal records count once: A, A, B
    // and an empty one give 2.
    if (genes != GeneRecord{}) found.insert(genes);
  }
  // There is at most one species per position, and 1840 fits in 16 bits.
  world.speciesCount = static_cast<std::int16_t>(found.size());
  return world.speciesCount;
}

void TakeCensus(Simulator& sim) {
  World& world = sim.world;
  if (!world.statisticsOn) return;
  sim.screen.setColours(15, 0);
  sim.screen.locate(25, 1);
  sim.screen.write("Status: Genererer statistikk             ...");

  // Each line goes out as soon as its value is known, so a failure leaves what was counted.
  appendLine(world.statisticsLog, world.cycleNumber);
  appendLine(world.statisticsLog, world.individualCount);
  appendLine(world.statisticsLog, world.mutationFrequency);
  for (int k = 0; k <= 7; ++k) {
    appendLine(world.statisticsLog, CountTerrainClass(world, k));
    // Each class takes a scan of the whole map, so the keyboard is polled between scans.
    sim.keyboard.poll();
  }
  appendLine(world.statisticsLog, CountSpecies(world));
}

}  // namespace tavo
