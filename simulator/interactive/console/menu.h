#pragma once
// The operator console: the two menu lines, the free cursor over the map, the command loop.

#include "simulator/interactive/simulator.h"
#include "simulator/interactive/statusrows.h"

namespace tavo {

// Opens the console and runs commands until F; Esc ends the program (ProgramEnd).
void openMenu(Simulator& sim);
// The F1 handler: a tone and the front end's menuRequested.
void onF1Pressed(Simulator& sim);

// The cursor table: the place a cursor key moves to, or the same place when it cannot move.
struct CursorPlace {
  int row = 1;
  int column = 1;
  bool operator==(const CursorPlace&) const = default;
};
CursorPlace moveCursor(CursorPlace place, Key key);

}  // namespace tavo
