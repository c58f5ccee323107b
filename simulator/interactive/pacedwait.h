#pragma once
// The paced wait: the frame at the end of each cycle and the wait that keeps a limited pace,
// with the pace on screen (the "Tempo" field on row 25) and the + and - keys that change it.

#include "simulator/interactive/simulator.h"

namespace tavo {

// Right-aligned on row 25, ending in column 80; blanks at the default pace.
void writePace(Simulator& sim);
// Blanks the field, so that the console's rows show nothing of it.
void blankPace(Simulator& sim);
// The cycle's frame, then, at a limited pace, the wait until the next cycle is due. The wait
// ends early for F1 (the console opens at once).
void endOfCycleFrame(Simulator& sim);
// While cycles run, + and - change the pace; in the console they are ordinary keys.
void takePaceKeys(Simulator& sim);
void releasePaceKeys(Simulator& sim);

}  // namespace tavo
