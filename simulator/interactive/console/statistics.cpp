/*
 * Asks for the statistics log and writes the census and abundance records. The dialogue opens,
 * locks and confirms the file but switches nothing: the open log moves into the returned action,
 * and applying that action hands it to the simulator. A busy or declined file yields no action.
 */
#include "simulator/interactive/console/statistics.h"

#include <string>
#include <utility>

#include "shared/appendlock.h"
#include "shared/codepage.h"
#include "shared/console/lineinput.h"
#include "shared/posixfile.h"
#include "shared/statisticsrecord.h"
#include "simulator/core/engine.h"
#include "simulator/interactive/console/answers.h"
#include "simulator/interactive/console/notice.h"
#include "simulator/interactive/display.h"
#include "simulator/interactive/statusrows.h"

namespace tavo {

std::optional<OperatorAction> askStatistics(Simulator& sim) {
  if (sim.statistics.on) return action::StatisticsOff{};
  TextScreen& screen = sim.screen;
  screen.locate(1, 1);
  screen.setColours(15, 0);
  const std::string name = lineInput(screen, sim.keyboard, "Statistikkfil: ");
  // An empty name is refused by the file layer (Failure 52) and ends the program.
  PosixFile log(fileNameFromCp865(name), OpenMode::appendCreate);
  // A log another run appends to (a batch run, a script) is never written by two at once.
  if (lockForAppending(log) == AppendLock::inUse) {
    log.close();
    showNotice(sim, fileInUseNotice);
    // The menu loop reads the screen cursor back as the console's place after the command, so it
    // must be returned from the prompt row here.
    screen.locate(sim.console.cursorRow, sim.console.cursorColumn);
    return std::nullopt;
  }
  // A new or empty file is taken without asking; one that already holds bytes needs a yes.
  if (log.length() > 0) {
    drawTopRow(sim);
    screen.locate(1, 1);
    screen.setColours(15, 0);
    const std::string answer =
        lineInput(screen, sim.keyboard, "Filen eksisterer. Vil du fortsette p\x86 denne (J/N)? ");
    if (!answeredYes(answer)) {
      log.close();
      drawTopRow(sim);
      sim.screen.locate(sim.console.cursorRow, sim.console.cursorColumn);
      return std::nullopt;
    }
  }
  return action::StatisticsOn{std::move(log)};
}

void logCensus(Simulator& sim, const StatisticsRecord& record) {
  writeProgress(sim.screen, "Status: Genererer statistikk             ...");
  sim.statistics.writer.write(record);
}

void logAbundance(Simulator& sim) {
  // Needs both an open abundance file and a world with a lineage; with either absent nothing is
  // added.
  if (!sim.abundance.isOpen() || !sim.world.lineage) return;
  sim.abundance.add(*sim.world.lineage, sim.world.cycleNumber);
  sim.abundance.flush();
}

void TakeCensus(Simulator& sim) {
  if (sim.statistics.on) logCensus(sim, takeStatistics(sim.world));
}

}  // namespace tavo
