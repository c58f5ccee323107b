/*
 * Sets up an empty world with its screen and database, then runs cycles until an exception ends
 * them. In a cycle every position has its turn first; only after the last turn do the next
 * generation and the next map become the current ones. The map is then drawn, the census taken
 * and, if it was requested, the menu opened.
 */
#include "simulator/cycle.h"

#include "shared/numbers.h"
#include "simulator/actions.h"
#include "simulator/census.h"
#include "simulator/console/menu.h"
#include "simulator/display.h"

namespace tavo {

namespace {

const GeneRecord emptyRecord{};

void writeTitle(TextScreen& screen) {
  screen.lineEnd();
  screen.write("TAVO av Lidvang");
  screen.lineEnd();
  screen.lineEnd();
  screen.write("Klargj\x9Br DNA-database...");
}

// Both files hold the same empty world; record 1841 is written once here and never again.
void clearGeneDatabase(World& world) {
  for (int record = 1; record <= databaseRecords; ++record) {
    world.currentGeneration.write(record, emptyRecord);
    world.nextGeneration.write(record, emptyRecord);
  }
}

void writeProgress(TextScreen& screen, std::string_view text) {
  screen.locate(25, 1);
  screen.setColours(15, 0);
  screen.write(text);
}

// Polls after every position, so that a key pressed during this long pass is noticed early. The
// menu still waits until runCycle has taken the census.
void processAllPositions(Simulator& sim) {
  for (int position = 1; position <= positionCount; ++position) {
    processPosition(sim, position);
    sim.keyboard.poll();
  }
}

}  // namespace

void writeCycleStatusLine(Simulator& sim) {
  TextScreen& screen = sim.screen;
  const World& world = sim.world;
  screen.locate(24, 1);
  screen.setColours(15, 0);
  screen.write("Syklus nr.");
  screen.write(numberText(world.cycleNumber));
  screen.write("            Antall individer:");
  screen.write(numberText(world.individualCount));
  if (world.statisticsOn) {
    screen.write("   Arter:");
    screen.write(numberText(world.speciesCount));
  }
}

void commitGeneration(World& world) { world.currentGeneration.copyRecordsFrom(world.nextGeneration); }

void runCycle(Simulator& sim) {
  World& world = sim.world;
  // Starts as a copy, so terrain that no turn changes carries over when nextMap replaces the map
  // below.
  world.nextMap = world.map;
  writeCycleStatusLine(sim);
  writeProgress(sim.screen, "Status: Behandler individer...                   ");
  processAllPositions(sim);
  sim.screen.locate(25, 1);
  // The commit is one pass over the mapped records; polling around it is often enough.
  commitGeneration(world);
  sim.keyboard.poll();
  // Raised only after the commit, so the status line written at the top of runCycle shows the
  // number of the cycle being run.
  world.cycleNumber += 1;
  // The trailing blanks overwrite the rest of the longer text written to this row before the
  // turns.
  writeProgress(sim.screen, "Status: Tegner kart...                        ");
  world.map = world.nextMap;
  drawMap(sim);
  sim.keyboard.presentFrame();
  TakeCensus(sim);
  if (world.menuRequested) openMenu(sim);
}

void startUp(Simulator& sim) {
  World& world = sim.world;
  sim.screen.setCursorVisible(true);
  world.mutationFrequency = 10;
  // F1 is noticed from here on, but does nothing until the start-up console has been left.
  sim.keyboard.onF1 = nullptr;
  world.map = std::string(positionCount, '1');
  world.energy = World::filledEnergy();
  openGeneDatabase(world);
  writeTitle(sim.screen);
  sim.keyboard.poll();
  clearGeneDatabase(world);
  sim.screen.clear();
  sim.screen.setColours(15, 0);
  drawMap(sim);
  world.energy = World::filledEnergy();
  openMenu(sim);
  sim.keyboard.onF1 = [&sim] { onF1Pressed(sim); };
  // Only 0 is replaced, so a number set while the menu was open is kept.
  if (world.cycleNumber == 0) world.cycleNumber = 1;
  for (;;) runCycle(sim);
}

}  // namespace tavo
