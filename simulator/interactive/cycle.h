#pragma once
// The interactive program's start-up and its endless cycle: the world's cycle, with the status
// rows, the map draw, the census and the console around it.

#include "simulator/interactive/simulator.h"

namespace tavo {

// The start-up sequence, then the cycle loop; leaves only by ProgramEnd or a Failure.
[[noreturn]] void startUp(Simulator& sim);
// One cycle: every position's turn, the commit, the map draw, the census, the console if F1.
void runCycle(Simulator& sim);
// Writes the "Syklus nr." status line on row 24.
void writeCycleStatusLine(Simulator& sim);

}  // namespace tavo
