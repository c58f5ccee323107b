/*
 * Carries out one batch run, from reading its inputs to the summary line and the exit status.
 * Inputs, events and output paths are checked first; then the world is prepared, the outputs are
 * locked and the logs opened, and only after that do cycles run. The Run object carries the state
 * the steps share: the world, the open outputs, the event schedule and the outcome. A failed
 * output or a signal during the cycles is noted in the outcome and ends the loop, so the closing
 * steps still take place. Problems before the cycles travel as exceptions to runBatch, which turns
 * them into a message and a status.
 */
#include "simulator/batch/batchrun.h"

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
#include "simulator/batch/runend.h"
#include "simulator/batch/runevents.h"
#include "simulator/batch/runoutputs.h"
#include "simulator/batch/runstate.h"
#include "simulator/batch/seedchoice.h"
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

namespace tavo {

namespace batch {

namespace {

// Asked before the cycle runs, with the number it will have, because the census is taken during
// the cycle and cannot be added afterwards.
bool logsCycle(const Run& run, double cycleNumber) {
  return (run.log.on || run.csv.isOpen()) &&
         cycleIsSampled(static_cast<std::uint64_t>(cycleNumber), run.options.logEvery);
}

// The two limits count differently: until is compared with the world's own counter, cycles with
// what this run has done. A world loaded at 400 stops after 600 cycles with until at 1000, but
// after 1000 with cycles at 1000.
bool moreCycles(const Run& run) {
  if (run.options.until) return counterOf(run.world) < *run.options.until;
  return run.outcome.cycles < run.options.cycles;
}

// One cycle, and what the logs and the lineage files take of it.
CycleReport runOneCycle(Run& run) {
  const bool logged = logsCycle(run, run.world.cycleNumber + 1);
  const CycleReport report = advanceCycle(run.world, logged ? Census::take : Census::skip);
  ++run.outcome.cycles;
  std::optional<OutputFailure>& failure = run.outcome.failure;
  for (LogWriter* log : {&run.log.writer, &run.csv}) {
    // Statistics are dereferenced only when logged is true, the case in which Census::take was
    // asked for. The first failure is kept: once it is set, the other log and the lineage files
    // take nothing more.
    if (logged && log->isOpen() && !failure)
      failure = attempt(Output::log, log->name(), [&] { log->add(*report.statistics); });
  }
  if (run.lineage && !failure)
    failure = attempt(Output::lineage, "", [&] { run.lineage->afterCycle(run.world); });
  return report;
}

// The cycles, until the count is done, no individual is left (when asked), a signal arrives, an
// event ends the run or an output fails: the outputs are then written at the end all the same.
void runCycles(Run& run) {
  ProgressBar progress(!run.options.quiet);
  Outcome& outcome = run.outcome;
  World& world = run.world;
  // Used for progress only; moreCycles decides when the loop ends.
  const std::uint64_t total =
      run.options.until ? *run.options.until - counterOf(world) : run.options.cycles;
  while (moreCycles(run)) {
    const CycleReport report = runOneCycle(run);
    if (run.watch) run.watch->afterCycle(world, report, outcome.cycles, total);
    // Events act before the checkpoint below, so a checkpoint holds their effects and a resumed
    // run must not repeat them.
    if (!outcome.failure && !actAtCycleEnd(run, report)) break;
    // The last cycle gets no checkpoint, as the final outputs follow at once: every 100 in a run
    // of 300 cycles saves after 100 and 200.
    if (!outcome.failure && run.options.every && outcome.cycles % *run.options.every == 0 &&
        moreCycles(run)) {
      outcome.failure = checkpoint(run);
    }
    // Read once a cycle, after any checkpoint, so a signal never cuts a cycle or a save short in
    // this loop.
    outcome.signal = pendingTerminationSignal();
    if (outcome.failure || outcome.signal != 0) break;
    if (run.options.stopOnExtinction && report.individuals == 0) {
      outcome.extinct = true;
      break;
    }
    if (progress.due()) {
      progress.show({outcome.cycles, total,
                     std::chrono::duration<double>(Clock::now() - run.start).count(),
                     report.individuals, CountSpecies(world)});
    }
  }
}

// A signal before the first cycle: nothing has run, so nothing is written.
struct EndedBeforeTheRun {
  // Taken from the interrupted read and returned by runBatch as its status.
  int status = 0;
};

// From the moment the run starts at: its events, its cycles, its outputs and its summary line.
int runAndFinish(Run& run, const std::vector<Event>& events,
                 const std::optional<RunEventsState>& resumed, const std::string& seedShown) {
  World& world = run.world;
  const BatchOptions& options = run.options;
  run.start = Clock::now();
  run.manifest.commandLine = options.words;
  run.manifest.host = hostName();
  run.manifest.started = std::chrono::system_clock::now();
  const std::uint64_t begin = firstCycleAt(counterOf(world));
  const std::uint64_t end = options.until ? *options.until : begin + options.cycles;
  // The schedule exists only when there are events. A resumed state is decoded under the same
  // condition, so the restore below finds a schedule to work on.
  if (!events.empty()) run.schedule.emplace(events, begin, end);
  // A checkpoint's moment acted before it was saved; the run goes on after it.
  if (resumed) {
    run.schedule->restore(resumed->schedule, counterOf(world));
    if (options.append) run.resumedAt = world.cycleNumber;
  }
  // With the world at 500 and --until 500 no cycle runs, yet the outputs are still finished and
  // the summary line reports cycles=0.
  if (options.until && begin >= *options.until) {
    std::fprintf(stderr,
                 "tavo batch: the world stands at cycle %" PRIu64 ", at or past --until %" PRIu64
                 "; no cycle to run\n",
                 begin, *options.until);
    startRun(world);
  } else {
    // A new world's events of cycle 0 act where the start-up console would, before cycle 1; a
    // resumed run first acts what of its save's moment came after the save.
    bool going = actBetweenCycles(run);
    // startRun is called even when an event has already ended the run, but the second round of
    // events is then skipped.
    if (startRun(world)) going = going && actBetweenCycles(run);
    // Read after startRun, so that it is the counter the first cycle really starts from.
    run.manifest.firstCycle = counterOf(world);
    if (going) runCycles(run);
  }
  // Taken before the outputs are finished, so the rate leaves out the time spent writing them.
  // 5000 cycles in 2.5 seconds print rate=2000.0.
  const double seconds = std::chrono::duration<double>(Clock::now() - run.start).count();
  const int status = finishOutputs(run);
  // Comes after finishOutputs because the end it reports depends on that status.
  if (run.watch) run.watch->finish(world, run.outcome.cycles, endOf(run.outcome, status));
  // Status 1 ends here without the final manifest or the summary line; any other status still gets
  // both.
  if (status == 1) return status;
  if (const std::optional<OutputFailure> failure =
          attempt(Output::save, options.manifest.value_or(""), [&] { writeManifest(run, true); })) {
    reportFailure(*failure, "");
    return 1;
  }
  const Outcome& outcome = run.outcome;
  std::printf("cycles=%" PRIu64 " seconds=%.3f rate=%.1f individuals=%d species=%d seed=%s%s%s\n",
              outcome.cycles, seconds,
              seconds > 0 ? static_cast<double>(outcome.cycles) / seconds : 0.0,
              world.individualCount, CountSpecies(world), seedShown.c_str(),
              outcome.extinct ? " extinct=yes" : "", outcome.stopped ? " stopped=yes" : "");
  std::fflush(stdout);
  return status;
}

int runOrFail(const BatchOptions& options) {
  // Stands first so that a signal while the inputs are read, perhaps from a slow pipe, arrives as
  // Interrupted instead of killing the process.
  const TerminationHandlers handlers;
  // A log's reader that goes away is a failure of the log (EPIPE), which the run reports after
  // saving the world, instead of a signal that ends it without a word.
  std::signal(SIGPIPE, SIG_IGN);
  std::optional<Sha256> eventsDigest;
  std::string eventsText;
  Inputs inputs;
  try {
    eventsText = eventsTextOf(options, eventsDigest);
    inputs = readInputs(options, eventsDigest);
  } catch (const Interrupted& interrupted) {
    throw EndedBeforeTheRun{interrupted.status};  // a pipe that had not ended
  }
  const WorldSize size = worldSizeOf(options, inputs);
  const std::vector<Event> events = eventsOf(options, eventsText, size);
  const std::vector<BatchOutput> outputs = outputsOf(options);
  const RunFiles files = filesOf(options, events, outputs);
  // Refusals of the paths come before the world is built, so a bad path costs no computing time.
  refuseSharedFiles(files.written, files.read);
  for (const BatchOutput& output : outputs)
    withFile(output.path, [&] { requireWritableOutput(output); });

  // Declared before run, which works on this same world and so must be destroyed first.
  World world(size);
  Run run(options, world);
  HeldLocks locks;
  SeedChoice seed;
  std::optional<RunEventsState> resumed;
  try {
    run.manifest.inputs = inputs.manifest;
    const LoadedGenerator loaded = prepareWorld(world, options, inputs, needsLineage(events));
    requireCountableCycles(world, options);
    refuseLoadsBack(events, options, firstCycleAt(counterOf(world)));
    // Needs what prepareWorld loaded: the choice is between a seed and the generator that came
    // with the loaded world.
    seed = chooseGenerator(options, loaded);
    if (!events.empty()) resumed = decodeRunEvents(loaded.events);
    // Locks come before any log is opened, and are held in a local of this function so that they
    // outlast runAndFinish.
    locks = lockOutputs(outputs);
    // A checkpoint's events may have switched the log: the one on then goes on, whatever log
    // the run began with.
    const std::optional<std::string> log = resumed && resumed->logSwitched ? resumed->log
                                           : options.log                   ? options.log
                                           : resumed                       ? resumed->log
                                                                           : std::nullopt;
    if (resumed) run.logSwitched = resumed->logSwitched;
    // If the checkpoint's events had switched to b.log, that one is opened even when the options
    // name a.log. Without a switch a.log wins, and with no log in the options the checkpoint's is
    // used.
    if (log) {
      run.log.switchOn(openLog(*log, LogForm::lines, options, world.cycleNumber));
      run.cutLogs.insert(*log);
    }
    if (options.csv) run.csv = openLog(*options.csv, LogForm::csv, options, world.cycleNumber);
    if (options.lineage.any()) run.lineage.emplace(options, world.cycleNumber);
    if (options.watch) run.watch.emplace(*options.watch, options.watchEveryMs, seed.shown);
  } catch (const Interrupted& interrupted) {
    throw EndedBeforeTheRun{interrupted.status};
  }
  run.manifest.seed = seed.seed;
  // Without a seed the draws go on from the loaded file, so the manifest names that file as their
  // origin.
  if (!seed.seed) run.manifest.resumedFrom = options.load;
  return runAndFinish(run, events, resumed, seed.shown);
}

}  // namespace

}  // namespace batch

// Handlers that do not return a status of their own fall through to the final 1. Only the
// exception types listed are caught; any other passes to the caller.
int runBatch(const BatchOptions& options) {
  try {
    return batch::runOrFail(options);
  } catch (const FileFailure& failure) {
    std::fprintf(stderr, "tavo batch: %s: %s\n", failure.file.c_str(),
                 failureLine(failure.code).c_str());
  } catch (const Refusal& refusal) {
    std::fprintf(stderr, "tavo batch: %s: %s\n", refusal.file.c_str(), refusal.text.c_str());
    return refusal.status;
  } catch (const LineageFileError& error) {
    std::fprintf(stderr, "tavo batch: %s: %s\n", error.file.c_str(), error.text.c_str());
  } catch (const batch::EndedBeforeTheRun& ended) {
    std::fprintf(stderr, "tavo batch: ended by a signal before the first cycle; nothing written\n");
    return ended.status;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "tavo batch: %s\n", failureLine(failure.code()).c_str());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tavo batch: %s\n", failureLine(failure::outOfMemory).c_str());
  }
  return 1;
}

}  // namespace tavo
