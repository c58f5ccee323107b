#include "simulator/batch/runevents.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared/appendlock.h"
#include "shared/basictypes.h"
#include "shared/cellfile.h"
#include "shared/failures.h"
#include "shared/filefailure.h"
#include "shared/inputfile.h"
#include "shared/mapfile.h"
#include "shared/posixfile.h"
#include "shared/sha256.h"
#include "shared/signals.h"
#include "shared/wholefile.h"
#include "simulator/batch/batchlog.h"
#include "simulator/batch/checkpoint.h"
#include "simulator/batch/lineageoutputs.h"
#include "simulator/batch/manifest.h"
#include "simulator/batch/outputs.h"
#include "simulator/batch/progress.h"
#include "simulator/batch/runstate.h"
#include "simulator/batch/startworld.h"
#include "simulator/batch/watchfiles.h"
#include "simulator/core/census.h"
#include "simulator/core/engine.h"
#include "simulator/core/lineage.h"
#include "simulator/core/operations.h"
#include "simulator/core/sampling.h"
#include "simulator/core/statusimage.h"
#include "simulator/core/worldchange.h"
#include "simulator/events/eventactions.h"
#include "simulator/events/eventschedule.h"
#include "simulator/events/eventsfile.h"
#include "simulator/events/schedulestate.h"
#include "simulator/runfiles/cyclename.h"
#include "simulator/runfiles/rescue.h"
#include "simulator/runfiles/statusfile.h"
#include "simulator/runfiles/switchedlog.h"

namespace tavo::batch {

namespace {

// The run's own part of an event: a save, the log switched, the end of the run.
struct RunAction {
  Run& run;

  // Every save is a place to resume from, as a checkpoint is: the outputs so far reach their
  // files first, and the save holds the events' state as of its moment.
  void operator()(const SaveStatus& save) const {
    const std::string path = nameForCycle(save.file, counterOf(run.world));
    run.outcome.failure = flushOutputs(run);
    if (run.outcome.failure) return;
    try {
      const ReplaceLock lock(path);
      saveWorld(run.world, path, eventsStateOf(run));
    } catch (const Refusal& refusal) {
      throw EventFileError{path, refusal.text};
    } catch (const Failure& failure) {
      throw EventFileError{path, failureLine(failure.code())};
    }
  }
  void operator()(const LogOn& on) const {
    (*this)(LogOff{});
    run.logSwitched = true;
    try {
      PosixFile file = openLockedForAppending(on.file);
      if (run.resumedAt && run.cutLogs.insert(on.file).second) cutLogAfter(on.file, *run.resumedAt);
      if (!mayAppendTo(file.length(), on.append))
        throw EventFileError{on.file, notEmptyText("log", "the event says `log FILE append`")};
      run.log.switchOn(LogWriter(std::move(file)));
    } catch (const Refusal& refusal) {
      throw EventFileError{on.file, refusal.text};
    } catch (const NotALog&) {
      throw EventFileError{on.file, "not a statistics log; it is left as it was"};
    } catch (const Failure& failure) {
      throw EventFileError{on.file, failureLine(failure.code())};
    }
  }
  void operator()(const LogOff&) const {
    run.logSwitched = true;
    if (!run.log.on) return;
    const std::string name = run.log.writer.name();
    try {
      run.log.switchOff();
    } catch (const Failure& failure) {
      throw EventFileError{name, failureLine(failure.code())};
    }
  }
  void operator()(const Stop&) const { run.outcome.stopped = true; }
  template <typename WorldsOwn>
  void operator()(const WorldsOwn&) const {}
};

// A world an event loaded must still count the cycles the run has left.
void requireCountableAfterLoad(const Run& run, const EventAction& action) {
  const auto* load = std::get_if<LoadStatus>(&action);
  if (!load || run.options.until) return;
  const std::uint64_t counter = counterOf(run.world);
  if (run.options.cycles - run.outcome.cycles > cyclesLeftFrom(counter))
    throw EventFileError{load->file, tooManyCycles(counter)};
}

// Where an event stands, for the line on stderr.
std::string placeOf(const Run& run, int line) {
  return run.options.events.value_or("") + ":" + std::to_string(line);
}

// One event; false when it ended the run.
bool act(Run& run, const Event& event) {
  const std::uint64_t before = counterOf(run.world);
  try {
    std::optional<Sha256> digest;
    if (!applyToWorld(run.world, event.action, &digest)) std::visit(RunAction{run}, event.action);
    requireCountableAfterLoad(run, event.action);
    // Run to a cycle number, a counter set back could keep the run from ever getting there.
    if (run.options.until && counterOf(run.world) < before) {
      throw EventFileError{placeOf(run, event.line),
                           "the load sets the counter back from cycle " + std::to_string(before) +
                               " to " + std::to_string(counterOf(run.world)) + "; with --until " +
                               std::to_string(*run.options.until) + " the run might never end"};
    }
    const std::optional<std::string> file = fileReadBy(event.action);
    if (file && digest && run.options.manifest)
      run.manifest.inputs.push_back(
          {"--events line " + std::to_string(event.line), *file, *digest});
  } catch (const EventFileError& error) {
    run.outcome.eventFailure = error;
  } catch (const Interrupted&) {
    // A file that is a pipe kept the event waiting: the run ends as at any other signal.
    run.outcome.signal = pendingTerminationSignal();
    return false;
  } catch (const FileFailure& failure) {
    run.outcome.eventFailure = EventFileError{failure.file, failureLine(failure.code)};
  }
  return !run.outcome.stopped && !run.outcome.eventFailure && !run.outcome.failure;
}

}  // namespace

// What the run's checkpoints keep of its events: nothing without an events file.
std::vector<std::uint8_t> eventsStateOf(const Run& run) {
  if (!run.schedule) return {};
  // Only a log an event switched on is the events' to keep: one the command line named is the
  // resumed run's to name again.
  std::optional<std::string> log;
  if (run.logSwitched && run.log.on) log = run.log.writer.name();
  return encodeRunEvents({run.schedule->state(), log, run.logSwitched});
}

// The file an event read, for the manifest.
std::optional<std::string> fileReadBy(const EventAction& action) {
  if (const auto* cell = std::get_if<PlaceCell>(&action)) return cell->file;
  if (const auto* terrain = std::get_if<SetTerrain>(&action)) return terrain->file;
  if (const auto* load = std::get_if<LoadStatus>(&action)) return load->file;
  return std::nullopt;
}

// The events due at the moment the counter shows; false when one ended the run, or a signal
// did between two of them.
bool actBetweenCycles(Run& run) {
  if (!run.schedule) return true;
  try {
    while (const Event* event = run.schedule->nextDue(counterOf(run.world))) {
      if (!act(run, *event)) return false;
      run.outcome.signal = pendingTerminationSignal();
      if (run.outcome.signal != 0) return false;
    }
  } catch (const EventsLoop& loop) {
    run.outcome.eventFailure = EventFileError{placeOf(run, loop.line()), loop.what()};
    return false;
  }
  return true;
}

// At a cycle's end: the conditions that hold first, then that moment's events.
bool actAtCycleEnd(Run& run, const CycleReport& report) {
  if (!run.schedule) return true;
  run.schedule->cycleEnded(
      countsAtCycleEnd(run.world, *run.schedule, static_cast<std::uint64_t>(report.individuals)));
  return actBetweenCycles(run);
}

}  // namespace tavo::batch
