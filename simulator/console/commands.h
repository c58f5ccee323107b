#pragma once
// The commands that change or inspect the world while the simulation stands still.

#include "simulator/simulator.h"

namespace tavo {

void placeCell(Simulator& sim);             // C
void loadMap(Simulator& sim);               // K
void toggleGeneView(Simulator& sim);        // V
void setMutationFrequency(Simulator& sim);  // M

}  // namespace tavo
