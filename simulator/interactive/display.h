#pragma once
// The classic world's map on the screen's first rows: a cell's letter and colour from its gene
// sum, on the background colour of its terrain digit.

#include "simulator/interactive/drawingrule.h"
#include "simulator/interactive/simulator.h"

namespace tavo {

// Every position, counting the cells it draws (drawnIndividuals). Leaves the cursor on the row
// after the map, column 1.
void drawMap(Simulator& sim);
// The positions of the map's first row; counts nothing.
void drawTopRow(Simulator& sim);
// Position p alone; the cursor is left behind the symbol.
void drawCell(Simulator& sim, int position);

}  // namespace tavo
