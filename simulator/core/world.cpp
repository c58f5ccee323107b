#include "simulator/core/world.h"

#include <array>
#include <cstring>
#include <utility>

#include "shared/failures.h"

namespace tavo {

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
  for (int position = 1; position <= classicPositions; ++position) {
    const bool holds = holdsCell(world, position);
    world.occupancy[std::size_t(position)] = holds ? 1 : 0;
    std::memcpy(world.currentGenes[std::size_t(position)].data(),
                world.currentGeneration.genes(position), geneCount);
    count += holds;
  }
  world.occupiedPositions = count;
  world.occupancyVersion = world.currentGeneration.version();
}

namespace {

// Whether each position of a row is free (1) or not (0), with a position beyond either end that
// is never free; a row beyond the map has no free position.
using VacantRow = std::array<std::uint8_t, classicColumns + 2>;

VacantRow vacantRow(const World& world, int row) {
  VacantRow vacant{};
  if (row < 1 || row > classicRows) return vacant;
  const std::uint8_t* here = world.occupancy.data() + classicSize.positionAt(row, 1);
  for (int k = 0; k < classicColumns; ++k) vacant[std::size_t(k + 1)] = here[k] == 0;
  return vacant;
}

}  // namespace

// Row after row, from the row above, the row itself and the row below: loops of a fixed length
// over arrays of their own, which the compiler does many positions at a time.
void refreshFreeNeighbours(World& world) {
  VacantRow above{};
  VacantRow here = vacantRow(world, 1);
  for (int row = 1; row <= classicRows; ++row) {
    const VacantRow below = vacantRow(world, row + 1);
    std::array<std::uint8_t, classicColumns> free{};
    for (std::size_t k = 0; k < free.size(); ++k)
      free[k] = here[k] | here[k + 2] | above[k + 1] | below[k + 1];
    std::memcpy(world.hasFreeNeighbour.data() + classicSize.positionAt(row, 1), free.data(),
                free.size());
    above = here;
    here = below;
  }
  world.freeNeighbourVersion = world.occupancyVersion;
}

std::int16_t countIndividuals(World& world) {
  if (world.occupancyVersion != world.currentGeneration.version()) refreshOccupancy(world);
  return static_cast<std::int16_t>(world.occupiedPositions);
}

void useGenerations(World& world, GeneStore current, GeneStore next) {
  world.currentGeneration = std::move(current);
  world.nextGeneration = std::move(next);
  // Version 0 belongs to no open store.
  world.occupancyVersion = 0;
  world.freeNeighbourVersion = 0;
  world.speciesVersion = 0;
}

void useMemoryDatabase(World& world) {
  useGenerations(world, GeneStore::inMemory(), GeneStore::inMemory());
  clearGeneDatabase(world);
}

// Both files hold the same empty world; record 1841 is written once here and never again.
void clearGeneDatabase(World& world) {
  for (int record = 1; record <= databaseRecords; ++record) {
    world.currentGeneration.write(record, GeneRecord{});
    world.nextGeneration.write(record, GeneRecord{});
  }
}

}  // namespace tavo
