#include "simulator/core/world.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "shared/failures.h"

namespace tavo {

World::World(WorldSize worldSize)
    : size(worldSize),
      map(std::size_t(size.positions()), '1'),
      energy(filledEnergy(size)),
      occupancy(std::size_t(size.positions()) + 1 + tablePadding),
      freeInRow(std::size_t(size.columns) + tablePadding) {}

std::string nextMapOf(const World& world) {
  std::string next = world.map;
  for (const TerrainChange& change : world.terrainChanges)
    next[std::size_t(change.position - 1)] = change.terrain;
  return next;
}

int terrainValue(const std::string& map, int position) {
  if (position < 1 || std::size_t(position) > map.size()) return 0;
  const char terrain = map[std::size_t(position - 1)];
  return terrain >= '0' && terrain <= '9' ? terrain - '0' : 0;
}

// Adding byte after byte and taking 255 away whenever the sum passes 255 keeps the sum's
// remainder modulo 255 and, once a byte was set, a value from 1 to 255: so the result is the
// plain total's remainder, counted from 1 to 255 instead of 0 to 254. A plain total the
// compiler can add many bytes at a time.
int geneSumOf(const std::uint8_t* genes) {
  unsigned total = 0;
  for (int k = 0; k < geneCount; ++k) total += genes[k];
  return total == 0 ? 0 : static_cast<int>((total - 1) % 255 + 1);
}

void reportShortRecord(World& world, int storedLength) {
  // A record too short for its genes cannot come from this program.
  if (world.seam.shortRecord) world.seam.shortRecord(storedLength + 1);
  throw Failure(failure::illegalFunctionCall);
}

int geneSum(World& world, int position) {
  const GeneStore& current = world.currentGeneration;
  const int stored = current.storedLength(position);
  if (stored < geneCount) reportShortRecord(world, stored);
  return geneSumOf(current.genes(position));
}

void refreshOccupancy(World& world) {
  int count = 0;
  const bool mirrored = !world.currentGeneration.isCompact();
  for (int position = 1; position <= world.size.positions(); ++position) {
    const bool holds = holdsCell(world, position);
    world.occupancy[std::size_t(position)] = holds ? 1 : 0;
    if (mirrored) {
      std::memcpy(world.mirroredGenes[std::size_t(position)].data(),
                  world.currentGeneration.genes(position), geneCount);
    }
    count += holds;
  }
  world.occupiedPositions = count;
  world.occupancyVersion = world.currentGeneration.version();
}

void writeBothGenerations(World& world, int position, const GeneRecord& genes) {
  const std::uint64_t before = world.currentGeneration.version();
  const bool onTheMap = world.size.holds(position);
  const bool occupancyCurrent = onTheMap && world.occupancyVersion == before;
  const bool speciesCurrent = onTheMap && world.speciesVersion == before;
  const GeneRecord old = speciesCurrent ? world.currentGeneration.read(position) : GeneRecord{};
  world.currentGeneration.write(position, genes);
  world.nextGeneration.write(position, genes);
  const std::uint64_t after = world.currentGeneration.version();
  const std::uint8_t holds = genes != GeneRecord{} ? 1 : 0;
  if (occupancyCurrent) {
    world.occupiedPositions += holds - world.occupancy[std::size_t(position)];
    world.occupancy[std::size_t(position)] = holds;
    if (!world.currentGeneration.isCompact()) world.mirroredGenes[std::size_t(position)] = genes;
    world.occupancyVersion = after;
  }
  if (speciesCurrent) {
    if (old != GeneRecord{}) world.speciesTally.remove(wordsOf(old.data()));
    if (holds != 0) world.speciesTally.add(wordsOf(genes.data()));
    world.speciesVersion = after;
  }
}

namespace {

std::uint64_t wordAt(const std::uint8_t* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// A row beyond the map: every position taken, so that it offers no free neighbour.
const std::array<std::uint8_t, largestSide + tablePadding>& rowBeyondTheMap() {
  static const auto taken = [] {
    std::array<std::uint8_t, largestSide + tablePadding> row{};
    row.fill(1);
    return row;
  }();
  return taken;
}

}  // namespace

// A row eight positions at a time: each byte of the occupancy is 0 or 1, so a position has a
// free neighbour unless all four hold a cell. The positions at either end, whose neighbours in
// the words lie on other rows, are worked out alone afterwards. A row beyond the map holds a
// cell everywhere.
void freeNeighboursOfRow(const World& world, int row, std::uint8_t* free) {
  const WorldSize size = world.size;
  const int columns = size.columns;
  const std::uint8_t* here = world.occupancy.data() + size.positionAt(row, 1);
  const std::uint8_t* above = row > 1 ? here - columns : rowBeyondTheMap().data();
  const std::uint8_t* below = row < size.rows ? here + columns : rowBeyondTheMap().data();
  for (int k = 0; k < columns; k += 8) {
    const std::uint64_t taken =
        wordAt(here + k - 1) & wordAt(here + k + 1) & wordAt(above + k) & wordAt(below + k);
    const std::uint64_t word = taken ^ 0x0101010101010101u;
    std::memcpy(free + k, &word, sizeof word);
  }
  const int last = columns - 1;
  free[0] = (last > 0 && here[1] == 0) || above[0] == 0 || below[0] == 0;
  free[last] = (last > 0 && here[last - 1] == 0) || above[last] == 0 || below[last] == 0;
}

std::int32_t countIndividuals(World& world) {
  if (world.occupancyVersion != world.currentGeneration.version()) refreshOccupancy(world);
  return world.occupiedPositions;
}

void useGenerations(World& world, GeneStore current, GeneStore next) {
  // A store that is not open yet (the interactive program opens its files one by one) fits any
  // world; an open one holds a record for each position and one more.
  const int records = world.size.positions() + 1;
  const auto fits = [&](const GeneStore& store) {
    return !store.isOpen() || store.records() == records;
  };
  if (!fits(current) || !fits(next))
    throw std::logic_error("generations of another size than the world");
  world.currentGeneration = std::move(current);
  world.nextGeneration = std::move(next);
  if (world.currentGeneration.isCompact()) {
    world.mirroredGenes = {};
    world.currentGenes = world.currentGeneration.compactRecords();
  } else {
    world.mirroredGenes.assign(std::size_t(records), GeneRecord{});
    world.currentGenes = world.mirroredGenes.data();
  }
  // Version 0 belongs to no open store.
  world.occupancyVersion = 0;
  world.speciesVersion = 0;
}

void useCompactGenerations(World& world) {
  useGenerations(world, GeneStore::compact(world.size), GeneStore::compact(world.size));
  clearGeneDatabase(world);
}

void useMemoryDatabase(World& world) {
  useGenerations(world, GeneStore::inMemory(), GeneStore::inMemory());
  clearGeneDatabase(world);
}

// Both generations hold the same empty world; the record after the last position is written
// once here and never again.
void clearGeneDatabase(World& world) {
  for (int record = 1; record <= world.currentGeneration.records(); ++record) {
    world.currentGeneration.write(record, GeneRecord{});
    world.nextGeneration.write(record, GeneRecord{});
  }
}

}  // namespace tavo
