#pragma once
// The map on screen rows 1 to 23: a cell's letter and colour from its gene sum, on the
// background colour of its terrain digit.

#include "simulator/interactive/drawingrule.h"
#include "simulator/interactive/simulator.h"

namespace tavo {

// All 1840 positions, counting the cells it draws (drawnIndividuals). Leaves the cursor at row
// 24, column 1.
void drawMap(Simulator& sim);
// Positions 1 to 80; counts nothing.
void drawTopRow(Simulator& sim);
// Position p alone; the cursor is left behind the symbol.
void drawCell(Simulator& sim, int position);

}  // namespace tavo
