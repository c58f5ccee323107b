#pragma once
// Everything one run of the simulator holds: the screen model, the keyboard, the world and the
// console state. Tests make a fresh one; main wires it to the terminal.

#include "shared/console/keyboard.h"
#include "shared/console/textscreen.h"
#include "simulator/console/consolestate.h"
#include "simulator/world.h"

namespace tavo {

struct Simulator {
  TextScreen screen;
  Keyboard keyboard;
  World world;
  ConsoleState console;
};

// The gene sum of position n's current record. A stored record shorter than 20 bytes is a data
// error: the bell, the number of the first missing byte at the cursor, a key, then Failure 5.
int geneSum(Simulator& sim, int position);

}  // namespace tavo
