#include "simulator/interactive/display.h"

#include "shared/failures.h"

namespace tavo {

namespace {

void drawPosition(Simulator& sim, int position, int sum) {
  sim.screen.setColours(cellColour(sum), terrainValue(sim.world.map, position));
  sim.screen.write(cellSymbol(sum));
}

}  // namespace

// Once a cycle in the running program: the records are read in place, each length word checked
// as geneSum checks it, without the range checks of a position that cannot be wrong here.
void paintMap(Simulator& sim) {
  World& world = sim.world;
  if (!world.currentGeneration.isOpen()) throw Failure(failure::badFileNameOrNumber);
  sim.screen.locate(1, 1);
  for (int position = 1; position <= positionCount; ++position) {
    const int stored = world.currentGeneration.lengthWord(position);
    if (stored < geneCount) reportShortRecord(world, stored);
    drawPosition(sim, position, geneSumOf(world.currentGeneration.genes(position)));
  }
}

void drawMap(Simulator& sim) {
  paintMap(sim);
  sim.world.individualCount = countIndividuals(sim.world);
}

void drawTopRow(Simulator& sim) {
  sim.screen.locate(1, 1);
  for (int position = 1; position <= screenColumns; ++position) {
    drawPosition(sim, position, geneSum(sim, position));
  }
}

void drawCell(Simulator& sim, int position) {
  sim.screen.locate(rowOf(position), columnOf(position));
  drawPosition(sim, position, geneSum(sim, position));
}

}  // namespace tavo
