#pragma once
// Helpers for the simulator's tests: a world whose database lives in memory or, with a
// TempFolder made the current folder, in files under their fixed names.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "simulator/simulator.h"
#include "tests/support/tempfolder.h"

namespace tavo::testing {

// A simulator whose two generations are in-memory stores, as after start-up.
inline void useMemoryDatabase(Simulator& sim) {
  useGenerations(sim.world, GeneStore::inMemory(), GeneStore::inMemory());
  for (int position = 1; position <= databaseRecords; ++position) {
    sim.world.currentGeneration.write(position, GeneRecord{});
    sim.world.nextGeneration.write(position, GeneRecord{});
  }
}

// A cell placed between cycles stands in both generations.
inline void putCell(World& world, int position, const GeneRecord& genes) {
  world.currentGeneration.write(position, genes);
  world.nextGeneration.write(position, genes);
}

// Genes given as the 20 values in record order.
inline GeneRecord genesOf(std::initializer_list<int> values) {
  GeneRecord genes{};
  std::size_t k = 0;
  for (const int value : values) genes.at(k++) = static_cast<std::uint8_t>(value);
  return genes;
}

}  // namespace tavo::testing
