#pragma once
// The rescue of a world that an error report or a closed terminal would lose: written as a
// status file under a new name in the current folder before the program ends.

#include <string>

#include "simulator/core/world.h"

namespace tavo {

// True while the world is the one start-up made: nothing the user would lose.
bool isStartUpWorld(const World& world);

// Writes the world to "tavo-redning.sav" in the current folder (or the next free
// "tavo-redning-1.sav", ...) and returns the name used; a failure is Failure.
std::string writeRescueFile(const World& world);

// The same for the error report and a closed terminal: returns the line that says so, "Verden kunne
// ikke lagres." when that failed, or nothing for the untouched start-up world.
std::string rescueWorld(const World& world);

}  // namespace tavo
