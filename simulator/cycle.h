#pragma once
// Start-up and the endless cycle.

#include "simulator/simulator.h"

namespace tavo {

// The start-up sequence, then the cycle loop; leaves only by ProgramEnd or a Failure.
[[noreturn]] void startUp(Simulator& sim);
// One cycle: every position's turn, the commit, the map draw, the census, the console if F1.
void runCycle(Simulator& sim);
// Copies records 1 to 1840 of the next generation into the current one.
void commitGeneration(World& world);
// Writes the "Syklus nr." status line on row 24.
void writeCycleStatusLine(Simulator& sim);

}  // namespace tavo
