// tavo: the simulator with its operator console.

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include "shared/console/terminal.h"
#include "shared/failures.h"
#include "simulator/console/statistics.h"
#include "simulator/cycle.h"
#include "simulator/simulator.h"

namespace {

// Closing can itself fail (a delayed write error); the report is already on its way out.
void closeFiles(tavo::World& world) {
  try {
    world.statisticsLog.close();
  } catch (const tavo::Failure&) {
  }
  world.statisticsOn = false;
  world.currentGeneration.close();
  world.nextGeneration.close();
}

int endWithReport(tavo::Simulator& sim, tavo::TerminalSession& session, int code) {
  tavo::reportFailure(sim.screen, code);
  session.present();
  session.keepAfterExit(tavo::failureReportLine(code));
  closeFiles(sim.world);
  return 1;
}

int run(tavo::Simulator& sim, tavo::TerminalSession& session) {
  try {
    tavo::startUp(sim);
  } catch (const tavo::ProgramEnd& end) {
    return end.status;
  } catch (const tavo::Interrupted& interrupted) {
    return interrupted.status;
  } catch (const tavo::Failure& failure) {
    return endWithReport(sim, session, failure.code());
  } catch (const std::bad_alloc&) {
    return endWithReport(sim, session, tavo::failure::outOfMemory);
  }
}

}  // namespace

int main() {
  // The simulator outlives the session: the terminal is given back first, then the files close.
  auto sim = std::make_unique<tavo::Simulator>();
  try {
    tavo::TerminalSession session(sim->screen, sim->keyboard);
    return run(*sim, session);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "tavo: %s\n", error.what());
    return 1;
  }
}
