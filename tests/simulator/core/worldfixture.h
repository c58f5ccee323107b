#pragma once
// Helpers for the engine's tests: cells written into a world, genes given as plain numbers.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "simulator/core/operations.h"
#include "simulator/core/world.h"

namespace tavo::testing {

// A cell placed between cycles, as every front end places one.
inline void putCell(World& world, int position, const GeneRecord& genes) {
  placeCell(world, position, genes);
}

// Genes given as the 20 values in record order.
inline GeneRecord genesOf(std::initializer_list<int> values) {
  GeneRecord genes{};
  std::size_t k = 0;
  for (const int value : values) genes.at(k++) = static_cast<std::uint8_t>(value);
  return genes;
}

}  // namespace tavo::testing
