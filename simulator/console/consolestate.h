#pragma once
// What the operator console keeps from one opening to the next.

namespace tavo {

struct ConsoleState {
  int cursorRow = 0;     // 0: not yet placed
  int cursorColumn = 0;  // 0: not yet placed
  int cursorPosition = 1;
  bool leave = false;
  bool singleStep = false;  // N: the console opens again after one cycle
  int geneViewPosition = 0;  // 0 while the menu lines are shown
};

}  // namespace tavo
