#include "simulator/interactive/display.h"

#include "shared/failures.h"

namespace tavo {

namespace {

void drawPosition(Simulator& sim, int position, int sum) {
  sim.screen.setColours(cellColour(sum), terrainValue(sim.world.map, position));
  sim.screen.write(cellSymbol(sum));
}

}  // namespace

// The records are read in place, each length word checked as geneSum checks it, without the
// range checks of a position that cannot be wrong here.
void drawMap(Simulator& sim) {
  World& world = sim.world;
  if (!world.currentGeneration.isOpen()) throw Failure(failure::badFileNameOrNumber);
  sim.screen.locate(1, 1);
  int drawn = 0;
  for (int position = 1; position <= classicPositions; ++position) {
    const int stored = world.currentGeneration.lengthWord(position);
    if (stored < geneCount) reportShortRecord(world, stored);
    const int sum = geneSumOf(world.currentGeneration.genes(position));
    drawn += sum > 0 ? 1 : 0;
    drawPosition(sim, position, sum);
  }
  sim.drawnIndividuals = drawn;
}

void drawTopRow(Simulator& sim) {
  sim.screen.locate(1, 1);
  for (int position = 1; position <= screenColumns; ++position) {
    drawPosition(sim, position, geneSum(sim, position));
  }
}

void drawCell(Simulator& sim, int position) {
  sim.screen.locate(classicSize.rowOf(position), classicSize.columnOf(position));
  drawPosition(sim, position, geneSum(sim, position));
}

}  // namespace tavo
