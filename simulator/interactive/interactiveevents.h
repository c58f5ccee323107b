#pragma once
// An events file in the interactive program: its events act between cycles as in a batch run,
// and `pause` (or `stop`) opens the console with the F1 tone once the cycle has ended. A file an
// event cannot use ends the program with the error report.

#include <stdexcept>
#include <string>

#include "simulator/interactive/simulator.h"

namespace tavo {

// The events ended the program: they would have gone round for ever between two cycles. The
// text names the file and the line.
struct EventsEnded : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads and checks the whole file before the terminal is taken; EventsError for a bad line.
void loadEvents(Simulator& sim, const std::string& path);

// The events due at the moment the cycle number shows.
void actBetweenCycles(Simulator& sim);
// At a cycle's end: the conditions that hold, then that moment's events.
void actAtCycleEnd(Simulator& sim, int individuals);
// The operator has left the console, where a load may have set the counter by hand.
void consoleLeft(Simulator& sim);

}  // namespace tavo
