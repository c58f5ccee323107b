#pragma once
// What a batch run holds while it goes (its outputs, its events, how it is ending) and how a
// failure of one of its outputs is kept: shared by the files of the run's jobs.

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "shared/failures.h"
#include "shared/signals.h"
#include "simulator/batch/lineageoutputs.h"
#include "simulator/batch/manifest.h"
#include "simulator/batch/watchfiles.h"
#include "simulator/commandline.h"
#include "simulator/core/world.h"
#include "simulator/events/eventactions.h"
#include "simulator/events/eventschedule.h"
#include "simulator/runfiles/logwriter.h"
#include "simulator/runfiles/switchedlog.h"

namespace tavo::batch {

using Clock = std::chrono::steady_clock;

// The run's outputs, as their failures are told apart.
enum class Output { log, lineage, save };

// Why an output was not written in full: "tavo batch: FILE: TEXT".
struct OutputFailure {
  Output output = Output::log;
  std::string file;
  std::string text;
  int signal = 0;  // the termination signal that cut the writing short, or 0
};

// Runs `write`; what stops it is the output's failure, and the run goes on to its end.
template <typename Write>
std::optional<OutputFailure> attempt(Output output, const std::string& file, Write write) {
  try {
    write();
  } catch (const Failure& failure) {
    return OutputFailure{output, file, failureLine(failure.code())};
  } catch (const LineageFileError& error) {
    return OutputFailure{output, error.file, error.text};
  } catch (const Interrupted&) {
    return OutputFailure{output, file, "a signal ended its writing before it was whole",
                         pendingTerminationSignal()};
  }
  return std::nullopt;
}

struct Outcome {
  std::uint64_t cycles = 0;
  bool extinct = false;
  bool stopped = false;  // by a `stop` event
  int signal = 0;
  std::optional<OutputFailure> failure;        // the output whose failure ended the cycles
  std::optional<EventFileError> eventFailure;  // a file an event named, which ended the run
};

// What a run writes as it goes and the events it acts on.
struct Run {
  Run(const BatchOptions& runOptions, World& runWorld) : options(runOptions), world(runWorld) {}

  const BatchOptions& options;
  World& world;
  SwitchedLog log;  // the log of the records' lines, as --log and the events switch it
  LogWriter csv;
  std::optional<LineageOutputs> lineage;
  std::optional<EventSchedule> schedule;
  std::optional<WatchFiles> watch;
  Outcome outcome;
  Manifest manifest;
  Clock::time_point start;
  // A resumed run's checkpoint cycle: what the lost run logged after it goes from the logs that
  // events switch on.
  std::optional<double> resumedAt;
  // The logs this resumed run has cut back to the checkpoint: each is cut once, when the run
  // first opens it, so that what the run itself wrote after it is kept.
  std::set<std::string> cutLogs;
  bool logSwitched = false;  // by an event, since the first of the runs began
};

inline std::uint64_t counterOf(const World& world) {
  return static_cast<std::uint64_t>(world.cycleNumber);
}

}  // namespace tavo::batch
