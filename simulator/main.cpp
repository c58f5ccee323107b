// tavo: the simulator with its operator console, `tavo batch` without a terminal, or
// `tavo analyze`.

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "shared/codepage.h"
#include "shared/console/terminal.h"
#include "shared/failures.h"
#include "shared/filefailure.h"
#include "shared/refusal.h"
#include "shared/replacelock.h"
#include "shared/signals.h"
#include "shared/waysout.h"
#include "simulator/analyze/analyze.h"
#include "simulator/batch/batchrun.h"
#include "simulator/commandline.h"
#include "simulator/core/lineage.h"
#include "simulator/interactive/cycle.h"
#include "simulator/interactive/failurereport.h"
#include "simulator/interactive/interactiveevents.h"
#include "simulator/interactive/outputlocks.h"
#include "simulator/interactive/simulator.h"
#include "simulator/runfiles/lineagefiles.h"
#include "simulator/runfiles/rescue.h"

namespace {

// Closing can itself fail (a delayed write error); the report is already on its way out.
void closeFiles(tavo::Simulator& sim) {
  try {
    sim.statistics.writer.close();
  } catch (const tavo::Failure&) {
  }
  try {
    sim.abundance.close();
  } catch (const tavo::Failure&) {
  }
  sim.statistics.on = false;
  sim.world.currentGeneration.close();
  sim.world.nextGeneration.close();
}

int endWithReport(tavo::Simulator& sim, tavo::TerminalSession& session, int code) {
  const std::string rescued = tavo::rescueWorld(sim.world);
  tavo::reportFailure(sim.screen, code, rescued);
  session.present();
  for (std::string& line : tavo::failureReportLines(code, rescued))
    session.keepAfterExit(std::move(line));
  closeFiles(sim);
  return 1;
}

// A closed terminal (SIGHUP) or a request to end (SIGTERM) is not the user's own wish to end:
// the world is rescued. Ctrl-C and Esc are, and save nothing.
bool rescuesOn(int status) { return status == 128 + SIGHUP || status == 128 + SIGTERM; }

struct RunResult {
  int status = 0;
  std::string rescued;  // for stderr once the terminal is given back
};

RunResult run(tavo::Simulator& sim, tavo::TerminalSession& session) {
  RunResult result;
  result.status = tavo::exitStatusOf(
      [&] {
        tavo::startUp(sim);
        return 0;
      },
      [&](int code) { return endWithReport(sim, session, code); },
      [&](int status) {
        if (rescuesOn(status)) result.rescued = tavo::rescueWorld(sim.world);
        return status;
      });
  return result;
}

// The lineage files at the end; a file that cannot be written is said on stderr.
bool writeLineage(const tavo::Simulator& sim) {
  bool written = true;
  const std::optional<std::string> snapshot =
      tavo::snapshotOfItsOwn(sim.lineageFiles, sim.world.cycleNumber);
  for (const auto& [path, text] : tavo::lineageFileTexts(sim.world, sim.lineageFiles)) {
    try {
      const tavo::ReplaceLock lock =
          path == snapshot ? tavo::ReplaceLock(path) : tavo::ReplaceLock();
      tavo::writeLineageFile(path, text);
    } catch (const tavo::Refusal& refusal) {
      std::fprintf(stderr, "tavo: %s: %s\n", path.c_str(), refusal.text.c_str());
      written = false;
    } catch (const tavo::Failure& failure) {
      std::fprintf(stderr, "tavo: %s: %s\n", path.c_str(),
                   tavo::failureLine(failure.code()).c_str());
      written = false;
    }
  }
  return written;
}

// The files the options name, locked before any is opened: "tavo: FILE: in use by another
// run", as tavo batch says it, when another run holds one; the status (0 when they are held).
int takeOutputLocks(tavo::Simulator& sim, const tavo::InteractiveOptions& options) {
  try {
    sim.outputLocks = tavo::lockOutputs(options);
    return 0;
  } catch (const tavo::Refusal& refusal) {
    std::fprintf(stderr, "tavo: %s: %s\n", refusal.file.c_str(), refusal.text.c_str());
    return refusal.status;
  } catch (const tavo::FileFailure& failure) {
    std::fprintf(stderr, "tavo: %s: %s\n", failure.file.c_str(),
                 tavo::failureLine(failure.code).c_str());
    return 1;
  }
}

// The journal at `path`, or what refused it on stderr.
bool journalStarted(tavo::Simulator& sim, const std::string& path,
                    const std::optional<std::uint64_t>& seed) {
  try {
    sim.journal = tavo::Journal(path, seed);
    return true;
  } catch (const tavo::Failure& failure) {
    std::fprintf(stderr, "tavo: %s: %s\n", path.c_str(), tavo::failureLine(failure.code()).c_str());
  } catch (const std::runtime_error& refused) {
    std::fprintf(stderr, "tavo: %s\n", refused.what());
  } catch (const tavo::Refusal& refusal) {
    std::fprintf(stderr, "tavo: %s: %s\n", refusal.file.c_str(), refusal.text.c_str());
  }
  return false;
}

int runInteractive(const tavo::InteractiveOptions& options) {
  // The simulator outlives the session: the terminal is given back first, then the files close.
  auto sim = std::make_unique<tavo::Simulator>();
  if (options.seed) sim->world.random = tavo::RandomSource::seeded(*options.seed);
  sim->pace.cyclesPerSecond = options.pace;
  sim->lineageFiles = options.lineage;
  if (options.lineage.any()) tavo::startLineage(sim->world, tavo::taxaKeptFor(options.lineage));
  if (options.events) {
    try {
      // The file may be a pipe whose writer has not finished: a signal ends the wait.
      const tavo::TerminationHandlers handlers;
      tavo::loadEvents(*sim, *options.events);
    } catch (const tavo::Interrupted& interrupted) {
      std::fprintf(stderr, "tavo: ended by a signal before the first cycle; nothing written\n");
      return interrupted.status;
    } catch (const tavo::EventsError& error) {
      std::fprintf(stderr, "tavo: %s:%d: %s\n", options.events->c_str(), error.line(),
                   error.what());
      return 2;
    } catch (const tavo::Failure& failure) {
      std::fprintf(stderr, "tavo: %s: %s\n", options.events->c_str(),
                   tavo::failureLine(failure.code()).c_str());
      return 1;
    }
  }
  if (const int refused = takeOutputLocks(*sim, options)) return refused;
  if (options.lineage.abundance) {
    const std::string& path = *options.lineage.abundance;
    try {
      sim->abundance = tavo::AbundanceFile(path, options.lineage.abundanceMin);
      if (sim->abundance.holdsRows()) {
        std::fprintf(stderr, "tavo: %s: the file is not empty\n", path.c_str());
        return 1;
      }
      sim->abundance.start();
    } catch (const tavo::Failure& failure) {
      std::fprintf(stderr, "tavo: %s: %s\n", path.c_str(),
                   tavo::failureLine(failure.code()).c_str());
      return 1;
    }
  }
  if (options.journal && !journalStarted(*sim, *options.journal, options.seed)) return 1;
  RunResult result;
  try {
    tavo::TerminalSession session(sim->screen, sim->keyboard);
    result = run(*sim, session);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "tavo: %s\n", error.what());
    return 1;
  }
  if (!result.rescued.empty())
    std::fprintf(stderr, "%s\n", tavo::utf8FromCp865(result.rescued).c_str());
  // However the run ended (Esc, a closed terminal, the error report), the lineage is kept.
  bool written = writeLineage(*sim);
  try {
    sim->abundance.close();
  } catch (const tavo::Failure& failure) {
    std::fprintf(stderr, "tavo: %s: %s\n", sim->abundance.name().c_str(),
                 tavo::failureLine(failure.code()).c_str());
    written = false;
  }
  if (!written && result.status == 0) return 1;
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  const tavo::CommandLine commandLine = tavo::parseCommandLine(argc, argv);
  switch (commandLine.mode) {
    case tavo::Mode::done: return commandLine.status;
    case tavo::Mode::batch: return tavo::runBatch(commandLine.batch);
    case tavo::Mode::analyze: return tavo::runAnalyze(commandLine.analyze);
    case tavo::Mode::interactive: break;
  }
  return runInteractive(commandLine.interactive);
}
