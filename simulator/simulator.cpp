#include "simulator/simulator.h"

#include "shared/failures.h"
#include "shared/numbers.h"

namespace tavo {

namespace {

// A record too short for its genes cannot come from this program. The operator sees which
// byte is missing before the program ends.
[[noreturn]] void reportShortRecord(Simulator& sim, int storedLength) {
  sim.screen.bell();
  sim.screen.write(numberText(storedLength + 1));
  sim.keyboard.waitKey();
  throw Failure(failure::illegalFunctionCall);
}

}  // namespace

int geneSum(Simulator& sim, int position) {
  const GeneStore& current = sim.world.currentGeneration;
  const int stored = current.storedLength(position);
  if (stored < geneCount) reportShortRecord(sim, stored);
  return geneSumOf(current.genes(position));
}

}  // namespace tavo
