#pragma once
// The commands that change or inspect the world while the simulation stands still. A command
// that changes the world is a dialogue that yields the action the operator asked for, or
// nothing when the operator gave no name.

#include <optional>

#include "simulator/interactive/console/operatoraction.h"
#include "simulator/interactive/simulator.h"

namespace tavo {

std::optional<OperatorAction> askCellToPlace(Simulator& sim);  // C
std::optional<OperatorAction> askMapToLoad(Simulator& sim);    // K
void toggleGeneView(Simulator& sim);                           // V
OperatorAction askMutationFrequency(Simulator& sim);           // M

}  // namespace tavo
