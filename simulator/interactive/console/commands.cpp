#include "simulator/interactive/console/commands.h"

#include <string>

#include "shared/cellfile.h"
#include "shared/codepage.h"
#include "shared/console/lineinput.h"
#include "shared/mapfile.h"
#include "shared/numbers.h"
#include "simulator/interactive/console/menu.h"
#include "simulator/interactive/display.h"
#include "simulator/interactive/statusrows.h"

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

std::optional<OperatorAction> askCellToPlace(Simulator& sim) {
  // No colours are set before this prompt: the answer shows in whatever colours are in force.
  sim.screen.locate(1, 1);
  const std::string name = askOnTopRow(sim, "Filnavn: ");
  if (name.empty()) {
    returnToCursor(sim);
    return std::nullopt;
  }
  return change::PlaceCell{sim.console.cursorPosition(), loadCellRecord(fileNameFromCp865(name))};
}

std::optional<OperatorAction> askMapToLoad(Simulator& sim) {
  sim.screen.setColours(15, 0);
  sim.screen.locate(1, 1);
  const std::string name = askOnTopRow(sim, "Filnavn: ");
  if (name.empty()) {
    returnToCursor(sim);
    return std::nullopt;
  }
  // The first line becomes the map as it is: its length and characters are not checked.
  return change::SetTerrain{loadMapLine(fileNameFromCp865(name))};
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

OperatorAction askMutationFrequency(Simulator& sim) {
  TextScreen& screen = sim.screen;
  // No colours are set here either; the prompt shows in the colours in force.
  screen.locate(1, 1);
  // The sign position is dropped, so a negative value shows without its minus sign.
  const std::string digits = signedDigits(sim.world.mutationFrequency).substr(1);
  screen.write("Mutasjonsfrekvens 1-1000 (" + digits + ")");
  const std::string answer = lineInput(screen, sim.keyboard, ": ");
  // The range in the prompt is advice only; a value beyond 16 bits is Failure 6.
  return change::SetMutation{toInt16(readLeadingNumber(answer))};
}

}  // namespace tavo
