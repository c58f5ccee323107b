#pragma once
// The console's L and H commands: the whole world saved to a status file under a name the
// operator types, and loaded back from one.

#include <optional>

#include "simulator/console/operatoraction.h"
#include "simulator/simulator.h"

namespace tavo {

// Asks for a name and saves the world there; an existing file is replaced only when the
// operator says J, and a file the program holds open is written in place.
void saveStatus(Simulator& sim);  // L
// Asks for a name and reads the world there, for the menu loop to load; a file that is not a
// whole status file changes nothing and says so.
std::optional<OperatorAction> askStatusToLoad(Simulator& sim);  // H

}  // namespace tavo
