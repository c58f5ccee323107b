/*
 * Switches the statistics log on and off with one command and words the text shown when the
 * program fails. Switching on hands the opened file to the world along with statisticsOn;
 * switching off clears the flag and closes it. Both prompt over the map's top row, so each redraws
 * that row before finishing.
 */
#include "simulator/console/statistics.h"

#include <string>
#include <utility>

#include "shared/codepage.h"
#include "shared/console/lineinput.h"
#include "shared/numbers.h"
#include "shared/posixfile.h"
#include "simulator/display.h"

namespace tavo {

namespace {

void switchOn(Simulator& sim) {
  TextScreen& screen = sim.screen;
  World& world = sim.world;
  screen.locate(1, 1);
  screen.setColours(15, 0);
  const std::string name = lineInput(screen, sim.keyboard, "Statistikkfil: ");
  // An empty name is refused by the file layer (Failure 52) and ends the program.
  PosixFile log(fileNameFromCp865(name), OpenMode::appendCreate);
  // A new or empty file is taken without a question. Until the answer is in, the file is held only
  // here, so a failed open or a refusal leaves the world's log and flag as they were.
  bool keep = true;
  if (log.length() > 0) {
    drawTopRow(sim);
    screen.locate(1, 1);
    screen.setColours(15, 0);
    const std::string answer =
        lineInput(screen, sim.keyboard, "Filen eksisterer. Vil du fortsette p\x86 denne (J/N)? ");
    // Anything but a single j or J counts as no, an empty answer included.
    keep = answer == "j" || answer == "J";
  }
  if (keep) {
    world.statisticsLog = std::move(log);
    world.statisticsOn = true;
  } else {
    log.close();
  }
  drawTopRow(sim);
}

void switchOff(Simulator& sim) {
  TextScreen& screen = sim.screen;
  sim.world.statisticsOn = false;
  screen.locate(1, 1);
  screen.setColours(15, 0);
  sim.world.statisticsLog.close();
  screen.write("Statistikk avsl\x86tt. Trykk en tast.");
  // The key stays queued: the command loop takes it as its next command.
  sim.keyboard.waitWithoutTaking();
  drawTopRow(sim);
}

}  // namespace

void toggleStatistics(Simulator& sim) {
  if (sim.world.statisticsOn) {
    switchOff(sim);
  } else {
    switchOn(sim);
  }
  // Either switch leaves the screen's cursor away from the operator's cell.
  sim.screen.locate(sim.console.cursorRow, sim.console.cursorColumn);
}

std::string failureReportLine(int code) {
  return "En feil oppstod i programmet. Feilkode:" + numberText(code);
}

void reportFailure(TextScreen& screen, int code) {
  screen.setColours(7, 0);
  screen.clear();
  screen.write(failureReportLine(code));
  screen.lineEnd();
  screen.lineEnd();
}

}  // namespace tavo
