#include "simulator/interactive/cycle.h"

#include "simulator/core/engine.h"
#include "simulator/core/operations.h"
#include "simulator/interactive/console/menu.h"
#include "simulator/interactive/console/statistics.h"
#include "simulator/interactive/display.h"
#include "simulator/interactive/interactiveevents.h"
#include "simulator/interactive/pacedwait.h"
#include "simulator/interactive/statusrows.h"

namespace tavo {

namespace {

void writeTitle(TextScreen& screen) {
  screen.lineEnd();
  screen.write("TAVO av Lidvang");
  screen.lineEnd();
  screen.lineEnd();
  screen.write("Klargj\x9Br DNA-database...");
}

}  // namespace

void writeCycleStatusLine(Simulator& sim) {
  const World& world = sim.world;
  writeCycleStatusLine(sim.screen, world.cycleNumber, sim.drawnIndividuals,
                       sim.statistics.on ? std::optional<int>(world.speciesCount) : std::nullopt);
}

void runCycle(Simulator& sim) {
  World& world = sim.world;
  writeCycleStatusLine(sim);
  writeProgress(sim.screen, "Status: Behandler individer...                   ");
  writePace(sim);
  // The world's cycle counts the individuals and, with the log on, takes the census, which the
  // log gets after the map draw.
  const CycleReport report = advanceCycle(world, sim.statistics.on ? Census::take : Census::skip);
  writeProgress(sim.screen, "Status: Tegner kart...                        ");
  // Births, deaths and terrain changes of the cycle become visible together, in one frame.
  drawMap(sim);
  endOfCycleFrame(sim);
  if (report.statistics) {
    logCensus(sim, *report.statistics);
    logAbundance(sim);
  }
  actAtCycleEnd(sim, report.individuals);
  if (sim.menuRequested) {
    openMenu(sim);
    consoleLeft(sim);
    actBetweenCycles(sim);  // a load in the console may have brought another moment
  }
}

void startUp(Simulator& sim) {
  World& world = sim.world;
  sim.screen.setCursorVisible(true);
  world.mutationFrequency = 10;
  // F1 is noticed from here on, but does nothing until the start-up console has been left.
  sim.keyboard.onF1 = nullptr;
  world.map = std::string(classicPositions, '1');
  world.energy = World::filledEnergy(world.size);
  openGeneDatabase(world);
  writeTitle(sim.screen);
  sim.keyboard.poll();
  clearGeneDatabase(world);
  sim.screen.clear();
  sim.screen.setColours(15, 0);
  drawMap(sim);
  world.energy = World::filledEnergy(world.size);
  actBetweenCycles(sim);
  openMenu(sim);
  consoleLeft(sim);
  sim.keyboard.onF1 = [&sim] { onF1Pressed(sim); };
  startRun(world);
  actBetweenCycles(sim);
  for (;;) runCycle(sim);
}

}  // namespace tavo
