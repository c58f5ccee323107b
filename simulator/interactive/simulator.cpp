#include "simulator/interactive/simulator.h"

#include "shared/numbers.h"

namespace tavo {

Simulator::Simulator() {
  world.seam.betweenSteps = [this] { keyboard.poll(); };
  // The operator sees which byte is missing before the program ends.
  world.seam.shortRecord = [this](int firstMissingByte) {
    screen.bell();
    screen.write(numberText(firstMissingByte));
    keyboard.waitKey();
  };
}

int geneSum(Simulator& sim, int position) { return geneSum(sim.world, position); }

}  // namespace tavo
