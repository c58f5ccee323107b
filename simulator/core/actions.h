#pragma once
// What a cell does in its turn, as its genes dictate.

#include "shared/basictypes.h"
#include "simulator/core/world.h"

namespace tavo {

void processPosition(World& world, int position);
// Makes the occupancy match the current generation. The turns write only the next generation,
// so what this finds at a row's start holds for the whole row.
void prepareTurns(World& world);
// The turns of positions first to last, in increasing order.
void processPositions(World& world, int first, int last);
// Writes the empty record as record p of the next generation; nothing else changes.
void removeCell(World& world, int position);
// Places a mutated child of `parent` (the genes of the cell at p) on a free neighbour of p in
// the next generation. The neighbours are tested first: without a free one the child is never
// built, so it costs no draws.
void reproduce(World& world, int position, const GeneRecord& parent);

}  // namespace tavo
