#pragma once
// The running cycles' pace on screen and in time: the "Tempo" field on row 25, the frame at the
// end of each cycle, the wait that keeps a limited pace, and the + and - keys.

#include "simulator/simulator.h"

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
