#include "simulator/console/commands.h"

#include <string>

#include "shared/cellfile.h"
#include "shared/codepage.h"
#include "shared/console/lineinput.h"
#include "shared/mapfile.h"
#include "shared/numbers.h"
#include "simulator/console/menu.h"
#include "simulator/core/operations.h"
#include "simulator/display.h"
#include "simulator/statusrows.h"

namespace tavo {

namespace {

void returnToCursor(Simulator& sim) {
  sim.screen.locate(sim.console.cursorRow, sim.console.cursorColumn);
}

// The answer to a prompt on row 1; the map's top row is drawn again over the prompt.
std::string askOnTopRow(Simulator& sim, std::string_view prompt) {
  std::string answer = lineInput(sim.screen, sim.keyboard, prompt);
  drawTopRow(sim);
  return answer;
}

}  // namespace

void placeCell(Simulator& sim) {
  // No colours are set before this prompt: the answer shows in whatever colours are in force.
  sim.screen.locate(1, 1);
  const std::string name = askOnTopRow(sim, "Filnavn: ");
  if (!name.empty()) {
    const int position = sim.console.cursorPosition();
    const GeneRecord genes = loadCellRecord(fileNameFromCp865(name));
    placeCell(sim.world, position, genes);
    drawCell(sim, position);
    sim.screen.setColours(15, 0);
  }
  returnToCursor(sim);
}

void loadMap(Simulator& sim) {
  sim.screen.setColours(15, 0);
  sim.screen.locate(1, 1);
  const std::string name = askOnTopRow(sim, "Filnavn: ");
  if (!name.empty()) {
    // The first line becomes the map as it is: its length and characters are not checked.
    setTerrain(sim.world, loadMapLine(fileNameFromCp865(name)));
    drawMap(sim);
  }
  returnToCursor(sim);
}

void toggleGeneView(Simulator& sim) {
  ConsoleState& console = sim.console;
  if (console.geneViewPosition != console.cursorPosition()) {
    const GeneRecord genes = sim.world.currentGeneration.read(console.cursorPosition());
    blankBottomRows(sim.screen);
    writeGeneValues(sim.screen, genes);
    console.geneViewPosition = console.cursorPosition();
  } else {
    console.geneViewPosition = 0;
    // Neither row is cleared first: values beyond column 70 of row 24 stay visible.
    writeMenuLines(sim.screen, MenuForm::withoutStatistics);
  }
  returnToCursor(sim);
}

void setMutationFrequency(Simulator& sim) {
  TextScreen& screen = sim.screen;
  World& world = sim.world;
  // No colours are set here either; the prompt shows in the colours in force.
  screen.locate(1, 1);
  // The sign position is dropped, so a negative value shows without its minus sign.
  const std::string digits = signedDigits(world.mutationFrequency).substr(1);
  screen.write("Mutasjonsfrekvens 1-1000 (" + digits + ")");
  const std::string answer = lineInput(screen, sim.keyboard, ": ");
  // The range in the prompt is advice only; a value beyond 16 bits is Failure 6.
  setMutationFrequency(world, toInt16(readLeadingNumber(answer)));
  drawTopRow(sim);
  returnToCursor(sim);
}

}  // namespace tavo
