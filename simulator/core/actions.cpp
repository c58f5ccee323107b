#include "simulator/core/actions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "simulator/core/genetics.h"

namespace tavo {

namespace {

bool isTerrainDigit(char terrain) { return terrain >= '0' && terrain <= '9'; }

// Only "0" to "7" have a tolerance gene. A cell on a later digit cannot live there at all;
// any other character is terrain 0 for the costs but never tests a tolerance.
bool toleratesTerrain(const GeneRecord& genes, char terrain) {
  if (!isTerrainDigit(terrain)) return true;
  const int digit = terrain - '0';
  return digit < toleranceGenes && geneOf(genes, digit + 1) != 0;
}

void starve(World& world, int position, const GeneRecord& genes) {
  // A map shorter than the position has no character to replace.
  if (std::size_t(position) <= world.map.size()) {
    world.terrainChanges.push_back({position, char('0' + geneOf(genes, leftTerrainGene) % 10)});
  }
  world.energy[std::size_t(position - 1)] = 255;
  removeCell(world, position);
}

// The turns draw from `Draws`: the world's random source, or seeded draws of the loop's own
// (processPositions). Both give the same draws in the same order.

// Inlined into the child's making, itself inlined where a child is placed: a birth then costs
// no calls, and each gene's range is a constant.
template <typename Draws>
[[gnu::always_inline]] inline void copyOrMutate(World& world, Draws& draws,
                                                const GeneRecord& parent, GeneRecord& child,
                                                int number) {
  const bool mutates = draws.draw(1, 1000) < world.mutationFrequency;
  if (!mutates) {
    child[std::size_t(number - 1)] = geneOf(parent, number);
    return;
  }
  const GeneRange range = geneRange(number);
  child[std::size_t(number - 1)] = static_cast<std::uint8_t>(draws.draw(range.low, range.high));
}

template <typename Draws>
[[gnu::always_inline]] inline GeneRecord makeChild(World& world, Draws& draws,
                                                   const GeneRecord& parent) {
  GeneRecord child{};
  for (int number = 1; number <= leftTerrainGene; ++number)
    copyOrMutate(world, draws, parent, child, number);
  correctTolerance(child);
  for (int number = firstCostGene; number <= geneCount; ++number)
    copyOrMutate(world, draws, parent, child, number);
  return child;
}

// The first and the last position of a row.
struct RowSpan {
  int first = 0;
  int last = 0;
};

RowSpan rowSpanOf(WorldSize size, int position) {
  const int first = size.positionAt(size.rowOf(position), 1);
  return {first, first + size.columns - 1};
}

// Direction codes 0 to 3: left, right, up, down. 0 marks a neighbour that is missing or taken.
// Reckoned without branches: whether a neighbour is free is as random as the world, and a
// mispredicted branch costs more than all four tests. The row is given, since working out a
// position's column takes a division. The occupancy must be current.
[[gnu::always_inline]] inline std::array<int, 4> freeNeighbours(const World& world, int position,
                                                                RowSpan row) {
  const auto& occupancy = world.occupancy;
  const WorldSize size = world.size;
  const auto freeAt = [&](bool exists, int neighbour) {
    // A missing neighbour's index is clamped into the table; `exists` then says it is no place.
    const std::size_t index = std::size_t(exists ? neighbour : 0);
    return (exists && occupancy[index] == 0) ? neighbour : 0;
  };
  return {freeAt(position > row.first, position - 1), freeAt(position < row.last, position + 1),
          freeAt(position > size.columns, position - size.columns),
          freeAt(position <= size.positions() - size.columns, position + size.columns)};
}

}  // namespace

void removeCell(World& world, int position) {
  world.nextGeneration.write(position, GeneRecord{});
  world.changedPositions.push_back(position);
}

namespace {

bool anyFree(const std::array<int, 4>& free) {
  return (free[0] | free[1] | free[2] | free[3]) != 0;
}

// The child of `parent` on one of the free neighbours, of which there is at least one. Inlined
// into the turns, so that the draws stay where the loop keeps them.
template <typename Draws>
[[gnu::always_inline]] inline void placeChild(World& world, Draws& draws, int position,
                                              const std::array<int, 4>& free,
                                              const GeneRecord& parent) {
  const GeneRecord child = makeChild(world, draws, parent);
  for (;;) {
    const int neighbour = free[std::size_t(draws.draw(0, 3))];
    if (neighbour != 0) {
      world.nextGeneration.write(neighbour, child);
      world.changedPositions.push_back(neighbour);
      if (world.lineage) noteBirth(*world.lineage, neighbour, position);
      if (world.seam.born) world.seam.born(neighbour, position);
      return;
    }
  }
}

}  // namespace

void reproduce(World& world, int position, const GeneRecord& parent) {
  if (world.occupancyVersion != world.currentGeneration.version()) refreshOccupancy(world);
  // A child without a free neighbour would be discarded: its draws could change nothing.
  const auto free = freeNeighbours(world, position, rowSpanOf(world.size, position));
  if (anyFree(free)) placeChild(world, world.random, position, free, parent);
}

void prepareTurns(World& world) {
  if (world.occupancyVersion != world.currentGeneration.version()) refreshOccupancy(world);
}

namespace {

// What the turns of a row read, where they lie for the whole row: held by the loop, these stay
// in registers, where the world's own would be read again after every byte the turns store.
struct TurnView {
  TurnView(World& world, RowSpan span)
      : occupancy(world.occupancy.data()),
        freeInRow(world.freeInRow.data()),
        energy(world.energy.data()),
        genes(world.currentGenes),
        map(world.map),
        row(span) {}

  char terrainAt(int position) const {
    return std::size_t(position) <= map.size() ? map[std::size_t(position - 1)] : '\0';
  }

  const std::uint8_t* occupancy;
  const std::uint8_t* freeInRow;  // column c at c - 1
  std::uint8_t* energy;           // position n at n - 1
  const GeneRecord* genes;
  std::string_view map;  // the terrain in force, which the turns do not change
  RowSpan row;
};

// One position's turn; inlined into the loop over a row, which runs for every position. The
// occupancy is current (prepareTurns) and the row's free neighbours made.
template <typename Draws>
[[gnu::always_inline]] inline void turnOf(World& world, const TurnView& view, Draws& draws,
                                          int position) {
  if (view.occupancy[position] == 0) return;
  const char terrain = view.terrainAt(position);
  const int digit = isTerrainDigit(terrain) ? terrain - '0' : 0;
  // The genes as the occupancy saw them (its version is that of the current generation).
  const GeneRecord& genes = view.genes[position];

  if (!toleratesTerrain(genes, terrain)) {
    removeCell(world, position);
    return;
  }

  // Hand-made genes can make the product large; a wide integer keeps the comparison exact.
  const std::int64_t energy = view.energy[position - 1];
  const std::int64_t cost =
      std::int64_t{geneOf(genes, metabolismGene)} * geneOf(genes, firstCostGene + digit);
  if (energy - cost > 0) {
    view.energy[position - 1] = static_cast<std::uint8_t>(energy - cost);
  } else {
    starve(world, position, genes);
    return;
  }

  if (draws.draw(1, 100) < geneOf(genes, deathGene)) {
    removeCell(world, position);
    return;
  }
  // Whether a neighbour is free was known before the cycle, and the four neighbours are worked
  // out only where a child is placed. Without a free neighbour the chance counts as 0: one
  // comparison and one branch that is rarely taken, where a test of each would give a branch
  // that goes either way as the draws fall. The draw is made either way.
  const int chance = geneOf(genes, reproductionGene) * view.freeInRow[position - view.row.first];
  if (draws.draw(1, 100) < chance)
    placeChild(world, draws, position, freeNeighbours(world, position, view.row), genes);
}

}  // namespace

void processPosition(World& world, int position) {
  prepareTurns(world);
  freeNeighboursOfRow(world, world.size.rowOf(position), world.freeInRow.data());
  turnOf(world, TurnView(world, rowSpanOf(world.size, position)), world.random, position);
}

namespace {

// The turns of positions first to last, all of one row.
// The row's free neighbours are made just before its turns, from the occupancy as the cycle
// found it: the commit of a large world's rows while the turns go on has then changed only rows
// above the one above.
template <typename Draws>
void turnsInRow(World& world, Draws& draws, int first, int last) {
  freeNeighboursOfRow(world, world.size.rowOf(first), world.freeInRow.data());
  const TurnView view(world, rowSpanOf(world.size, first));
  for (int position = first; position <= last; ++position) turnOf(world, view, draws, position);
}

template <typename Draws>
void turnsOf(World& world, Draws& draws, int first, int last) {
  while (first <= last) {
    const int rowEnd = std::min(last, rowSpanOf(world.size, first).last);
    turnsInRow(world, draws, first, rowEnd);
    first = rowEnd + 1;
  }
}

}  // namespace

void processPositions(World& world, int first, int last) {
  prepareTurns(world);
  if (world.random.source() != DrawSource::seeded) {
    turnsOf(world, world.random, first, last);
    return;
  }
  // Seeded draws of the loop's own, given back however the turns end.
  SeededDraws draws = world.random.seededDraws();
  try {
    turnsOf(world, draws, first, last);
  } catch (...) {
    world.random.resumeFrom(draws);
    throw;
  }
  world.random.resumeFrom(draws);
}

}  // namespace tavo
