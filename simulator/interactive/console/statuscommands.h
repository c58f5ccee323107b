#pragma once
// The console's L and H commands: the whole world saved to a status file under a name the
// operator types, and loaded back from one.

#include <optional>

#include "simulator/interactive/console/operatoraction.h"
#include "simulator/interactive/simulator.h"

namespace tavo {

// Asks for a name to save the world under; an existing file is to be replaced only when the
// operator says J.
std::optional<OperatorAction> askStatusSave(Simulator& sim);  // L
// Saves the world as the action says; a file the program holds open is written in place.
void saveStatusTo(Simulator& sim, action::SaveStatus& save);
// Asks for a name and reads the world there, for the menu loop to load; a file that is not a
// whole status file changes nothing and says so.
std::optional<OperatorAction> askStatusToLoad(Simulator& sim);  // H

}  // namespace tavo
