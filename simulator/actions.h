#pragma once
// What a cell does in its turn, as its genes dictate.

#include "shared/cellfile.h"
#include "simulator/simulator.h"

namespace tavo {

void processPosition(Simulator& sim, int position);
// Writes the empty record as record p of the next generation; nothing else changes.
void removeCell(World& world, int position);
// Builds a mutated child of `parent` (the genes of the cell at p) and places it on a free
// neighbour of p in the next generation, if there is one.
void reproduce(Simulator& sim, int position, const GeneRecord& parent);

}  // namespace tavo
