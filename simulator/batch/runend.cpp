#include "simulator/batch/runend.h"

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
#include "shared/bytes.h"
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
#include "simulator/batch/runevents.h"
#include "simulator/batch/runstate.h"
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

// A world that --save could not take goes to a rescue file; what the line on stderr adds.
std::string rescued(const World& world) {
  try {
    return "; the world is saved in " + writeRescueFile(world);
  } catch (const Failure& failure) {
    return "; the world could not be saved elsewhere either (" + failureLine(failure.code()) + ")";
  } catch (const Interrupted&) {
    return "; the world could not be saved elsewhere either";
  }
}

// A run an event ended: what its outputs met, then the event's own line; status 1.
int reportEventFailure(const std::vector<OutputFailure>& failures, const EventFileError& error) {
  for (const OutputFailure& failure : failures) reportFailure(failure, "");
  std::fprintf(stderr, "tavo batch: %s: %s\n", error.file.c_str(), error.text.c_str());
  return 1;
}

}  // namespace

void reportFailure(const OutputFailure& failure, const std::string& after) {
  std::fprintf(stderr, "tavo batch: %s: %s%s\n", failure.file.c_str(), failure.text.c_str(),
               after.c_str());
}

// The end of every run: the logs closed and the world saved, whatever stopped the cycles. The
// status: 1 when an output was not written in full (each such output says so in one line), else
// the signal's, else 0. A file an event could not use ends the run with its logs written and
// every saved world left as it was.
int finishOutputs(Run& run) {
  const Outcome& outcome = run.outcome;
  const auto failed = [&](Output output) {
    return outcome.failure && outcome.failure->output == output;
  };
  // The events' state names the log that is on, which is closed before the world is saved.
  const std::vector<std::uint8_t> events = eventsStateOf(run);
  // An output that failed is left as it stands: a reader that stalled is not waited for again.
  std::vector<OutputFailure> failures;
  if (outcome.failure && !failed(Output::save)) failures.push_back(*outcome.failure);
  const auto keep = [&](std::optional<OutputFailure> failure) {
    if (failure) failures.push_back(*failure);
  };
  for (LogWriter* log : {&run.log.writer, &run.csv}) {
    if (log->isOpen() && !(failed(Output::log) && outcome.failure->file == log->name()))
      keep(attempt(Output::log, log->name(), [&] { log->close(); }));
  }
  if (outcome.eventFailure) return reportEventFailure(failures, *outcome.eventFailure);
  if (run.lineage && !failed(Output::lineage)) {
    keep(attempt(Output::lineage, "", [&] {
      const bool reachedItsEnd = outcome.signal == 0 && !outcome.failure;
      run.lineage->writeFiles(run.world, populationAtEnd(run.options.lineage, reachedItsEnd));
      run.lineage->close();
    }));
  }
  std::optional<OutputFailure> saveFailure;
  if (run.options.save) {
    const std::string& path = *run.options.save;
    saveFailure = attempt(Output::save, path, [&] { saveWorld(run.world, path, events); });
  }
  for (const OutputFailure& failure : failures) reportFailure(failure, "");
  if (saveFailure) {
    reportFailure(*saveFailure, rescued(run.world));
  } else if (failed(Output::save)) {
    reportFailure(*outcome.failure, "");  // the world is saved: the run only ended early
  }
  // A log whose reader stalled until a signal came ended as the signal asked: what went out
  // went out, and the world is saved.
  const auto bySignal = [](const OutputFailure& failure) {
    return failure.output == Output::log && failure.signal != 0;
  };
  const bool allBySignal = std::all_of(failures.begin(), failures.end(), bySignal);
  if (!allBySignal || saveFailure || failed(Output::save)) return 1;
  int signal = outcome.signal;
  for (const OutputFailure& failure : failures) signal = signal != 0 ? signal : failure.signal;
  return signal == 0 ? 0 : terminationStatus(signal);
}

void writeManifest(Run& run, bool finished) {
  if (!run.options.manifest) return;
  Manifest& manifest = run.manifest;
  manifest.lastCycle = counterOf(run.world);
  manifest.cycles = run.outcome.cycles;
  manifest.seconds = std::chrono::duration<double>(Clock::now() - run.start).count();
  manifest.individuals = run.world.individualCount;
  manifest.species = CountSpecies(run.world);
  manifest.extinct = run.outcome.extinct;
  manifest.stopped = run.outcome.stopped;
  manifest.ended = std::chrono::system_clock::now();
  manifest.finished = finished;
  const std::string text = manifestText(manifest);
  writeWholeFile(*run.options.manifest, bytesOf(text), WritePolicy::strict);
}

// How the run ended, as a viewer shows it.
std::string endOf(const Outcome& outcome, int status) {
  if (status == 1) return "failure";
  if (outcome.signal != 0) return "signal";
  return outcome.extinct ? "extinct" : outcome.stopped ? "stopped" : "done";
}

}  // namespace tavo::batch
