#pragma once
// What the operator console keeps from one opening to the next.

#include "simulator/core/world.h"

namespace tavo {

struct ConsoleState {
  int cursorRow = 0;     // 0: not yet placed
  int cursorColumn = 0;  // 0: not yet placed
  // The map position under the cursor; 1 until the cursor is placed.
  int cursorPosition() const {
    return cursorRow == 0 ? 1 : classicSize.positionAt(cursorRow, cursorColumn);
  }
  bool leave = false;
  bool singleStep = false;   // N: the console opens again after one cycle
  int geneViewPosition = 0;  // 0 while the menu lines are shown
};

}  // namespace tavo
