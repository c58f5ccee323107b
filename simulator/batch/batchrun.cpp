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
#include "simulator/batch/lineageoutputs.h"
#include "simulator/batch/manifest.h"
#include "simulator/batch/outputs.h"
#include "simulator/batch/progress.h"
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

namespace {

using Clock = std::chrono::steady_clock;

// The files the run reads, each read once and whole: what the manifest's digests are of is what
// the run uses, also from a pipe.
struct Inputs {
  std::map<std::string, std::vector<std::uint8_t>> bytes;  // by the name given
  std::vector<ManifestInput> manifest;

  const std::vector<std::uint8_t>& of(const std::string& file) const { return bytes.at(file); }
  std::string textOf(const std::string& file) const {
    const std::vector<std::uint8_t>& read = of(file);
    return {read.begin(), read.end()};
  }
};

// What a loaded status file brings besides its world.
struct LoadedGenerator {
  LoadedDraws draws;
  std::vector<std::uint8_t> events;  // the checkpoint's state of its run's events
};

// The start-up world and its draws, then the inputs in the order a user would give them in the
// console. The world keeps its lineage when a lineage file or an event's condition (`lineage`)
// asks for it.
LoadedGenerator prepareWorld(World& world, const BatchOptions& options, const Inputs& inputs,
                             bool lineage) {
  useMemoryDatabase(world);
  LoadedGenerator loaded;
  std::vector<std::uint8_t> savedLineage;
  if (options.load) {
    const std::optional<SavedWorld> saved = decodeStatus(inputs.of(*options.load));
    if (!saved) throw Refusal{*options.load, "not a valid status file"};
    loaded = {
        applyChange(world, change::LoadWorld{*saved, {Loader::batch, options.seed, *options.load}}),
        saved->schedule};
    savedLineage = saved->lineage;
  } else {
    loaded.draws.seed = seedRun(world, options.seed);
  }
  if (options.lineage.any() || lineage) startLineageOf(world, options, savedLineage);
  if (options.map) {
    applyChange(world, change::SetTerrain{withFile(*options.map, [&] {
                  return firstMapLine(inputs.textOf(*options.map));
                })});
  }
  for (const CellPlacement& cell : options.cells)
    applyChange(world, change::PlaceCell{positionAt(cell.row, cell.column),
                                         cellRecordOf(inputs.of(cell.file))});
  if (options.mutation) applyChange(world, change::SetMutation{*options.mutation});
  // A new world stays at cycle 0 until the events of that moment have acted.
  return loaded;
}

struct SeedChoice {
  std::string shown;                  // what the summary says of the seed
  std::optional<std::uint64_t> seed;  // none when a checkpoint's draws go on
};

// --seed wins; a checkpoint's own generator resumes its run; else a seed from the clock, shown
// so that the run can be repeated. A checkpoint whose generator is damaged cannot resume its
// run: that is said, and a log it was to continue is left alone.
SeedChoice chooseGenerator(const BatchOptions& options, const LoadedGenerator& loaded) {
  const LoadedDraws& draws = loaded.draws;
  if (draws.warning && options.append) {
    throw Refusal{*options.load,
                  "the generator record is damaged; a run seeded anew would not "
                  "continue " +
                      *options.log};
  }
  if (draws.warning) std::fprintf(stderr, "tavo batch: %s\n", draws.warning->c_str());
  if (!draws.seed) return {"resumed", std::nullopt};
  return {std::to_string(*draws.seed), draws.seed};
}

// The cycles a world at `counter` may still run: the counter ends at the largest cycle number,
// which every reader of a saved world takes.
std::uint64_t cyclesLeftFrom(std::uint64_t counter) {
  return largestCycle - std::min(firstCycleAt(counter), largestCycle);
}

std::string tooManyCycles(std::uint64_t counter) {
  return "from cycle " + std::to_string(firstCycleAt(counter)) + " at most " +
         std::to_string(cyclesLeftFrom(counter)) + " cycles can be counted";
}

// The cycle number must be able to count every cycle asked for.
void requireCountableCycles(const World& world, const BatchOptions& options) {
  const auto counter = static_cast<std::uint64_t>(world.cycleNumber);
  if (options.cycles > cyclesLeftFrom(counter))
    throw Refusal{options.load.value_or("--cycles"), tooManyCycles(counter)};
}

// A log (or its CSV), locked; with --load and --append first cut back to the loaded cycle.
LogWriter openLog(const std::string& path, LogForm form, const BatchOptions& options,
                  double loadedCycle) {
  return withFile(path, [&] {
    PosixFile file = openLockedForAppending(path);
    if (options.append && options.load) {
      LogCut cut;
      try {
        cut =
            form == LogForm::csv ? cutCsvAfter(path, loadedCycle) : cutLogAfter(path, loadedCycle);
      } catch (const NotALog&) {
        throw Refusal{path, form == LogForm::csv
                                ? "not a CSV file of the log's records; it is left as it was"
                                : "not a statistics log; it is left as it was"};
      }
      if (cut.records > 0 || cut.partial) {
        std::fprintf(
            stderr, "tavo batch: %s: removed %" PRIu64 " record(s)%s logged after cycle %.0f\n",
            path.c_str(), cut.records, cut.partial ? " and an incomplete one" : "", loadedCycle);
      }
    }
    if (!mayAppendTo(file.length(), options.append))
      throw Refusal{path, notEmptyText("log", "give --append")};
    return LogWriter(std::move(file), form);
  });
}

void saveWorld(const World& world, const std::string& path,
               const std::vector<std::uint8_t>& events = {}) {
  SavedWorld saved = savedWorldOf(world);
  saved.schedule = events;
  std::vector<std::uint8_t> image;
  encodeStatus(saved, image);
  writeWholeFile(path, image, WritePolicy::strict);
}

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

std::uint64_t counterOf(const World& world) {
  return static_cast<std::uint64_t>(world.cycleNumber);
}

// What the run's checkpoints keep of its events: nothing without an events file.
std::vector<std::uint8_t> eventsStateOf(const Run& run) {
  if (!run.schedule) return {};
  // Only a log an event switched on is the events' to keep: one the command line named is the
  // resumed run's to name again.
  std::optional<std::string> log;
  if (run.logSwitched && run.log.on) log = run.log.writer.name();
  return encodeRunEvents({run.schedule->state(), log, run.logSwitched});
}

bool logsCycle(const Run& run, double cycleNumber) {
  return (run.log.on || run.csv.isOpen()) &&
         cycleIsSampled(static_cast<std::uint64_t>(cycleNumber), run.options.logEvery);
}

void writeManifest(Run& run, bool finished);

// Everything written so far reaches its file, as it must before a save that a run killed later
// can resume from.
std::optional<OutputFailure> flushOutputs(Run& run) {
  std::optional<OutputFailure> failure;
  for (LogWriter* log : {&run.log.writer, &run.csv}) {
    if (log->isOpen() && !failure)
      failure = attempt(Output::log, log->name(), [&] { log->flush(); });
  }
  if (run.lineage && !failure)
    failure = attempt(Output::lineage, "",
                      [&] { run.lineage->writeFiles(run.world, PopulationFile::skip); });
  return failure;
}

// Everything written so far reaches its file, and the world is saved: a run killed after this
// resumes from here.
std::optional<OutputFailure> checkpoint(Run& run) {
  std::optional<OutputFailure> failure = flushOutputs(run);
  if (!failure) {
    const std::string& path = *run.options.save;
    failure = attempt(Output::save, path, [&] { saveWorld(run.world, path, eventsStateOf(run)); });
  }
  if (!failure && run.options.manifest)
    failure = attempt(Output::save, *run.options.manifest, [&] { writeManifest(run, false); });
  return failure;
}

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

// The file an event read, for the manifest.
std::optional<std::string> fileReadBy(const EventAction& action) {
  if (const auto* cell = std::get_if<PlaceCell>(&action)) return cell->file;
  if (const auto* terrain = std::get_if<SetTerrain>(&action)) return terrain->file;
  if (const auto* load = std::get_if<LoadStatus>(&action)) return load->file;
  return std::nullopt;
}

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
  const std::uint64_t total =
      run.options.until ? *run.options.until - counterOf(world) : run.options.cycles;
  while (moreCycles(run)) {
    const CycleReport report = runOneCycle(run);
    if (run.watch) run.watch->afterCycle(world, report, outcome.cycles, total);
    if (!outcome.failure && !actAtCycleEnd(run, report)) break;
    if (!outcome.failure && run.options.every && outcome.cycles % *run.options.every == 0 &&
        moreCycles(run)) {
      outcome.failure = checkpoint(run);
    }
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

void reportFailure(const OutputFailure& failure, const std::string& after) {
  std::fprintf(stderr, "tavo batch: %s: %s%s\n", failure.file.c_str(), failure.text.c_str(),
               after.c_str());
}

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

std::vector<BatchOutput> outputsOf(const BatchOptions& options) {
  std::vector<BatchOutput> outputs;
  if (options.log) outputs.push_back({"--log", *options.log, OutputKind::appended, Content::log});
  if (options.save) {
    outputs.push_back({"--save", *options.save, OutputKind::replaced, Content::worldSaved});
  }
  const LineageFiles& lineage = options.lineage;
  if (lineage.diversity)
    outputs.push_back({"--diversity", *lineage.diversity, OutputKind::appended});
  if (lineage.abundance)
    outputs.push_back({"--abundance", *lineage.abundance, OutputKind::appended});
  if (lineage.phylogeny)
    outputs.push_back({"--phylogeny", *lineage.phylogeny, OutputKind::replaced});
  if (lineage.newick) outputs.push_back({"--newick", *lineage.newick, OutputKind::replaced});
  if (lineage.population)
    outputs.push_back({"--population", *lineage.population, OutputKind::replaced});
  if (options.csv) outputs.push_back({"--csv", *options.csv, OutputKind::appended});
  if (options.manifest) outputs.push_back({"--manifest", *options.manifest, OutputKind::replaced});
  return outputs;
}

// What the run reads and what its events write, for the check that no two are one file.
struct RunFiles {
  std::vector<BatchOutput> written;
  std::vector<BatchInput> read;
};

RunFiles filesOf(const BatchOptions& options, const std::vector<Event>& events,
                 const std::vector<BatchOutput>& outputs) {
  RunFiles files{outputs, {}};
  if (options.load) files.read.push_back({"--load", *options.load, true});
  if (options.map) files.read.push_back({"--map", *options.map});
  for (const CellPlacement& cell : options.cells) files.read.push_back({"--cell", cell.file});
  if (options.events) files.read.push_back({"--events", *options.events});
  for (const Event& event : events) {
    const std::string option = "--events line " + std::to_string(event.line);
    if (const auto* save = std::get_if<SaveStatus>(&event.action)) {
      files.written.push_back(
          {option, save->file, OutputKind::replaced, Content::worldSavedByEvent});
    } else if (const auto* log = std::get_if<LogOn>(&event.action)) {
      files.written.push_back({option, log->file, OutputKind::appended, Content::log});
    } else if (const auto* load = std::get_if<LoadStatus>(&event.action)) {
      files.read.push_back({option, load->file, true});
    } else if (const std::optional<std::string> file = fileReadBy(event.action)) {
      files.read.push_back({option, *file});
    }
  }
  return files;
}

// The locks of every output but the logs, which hold their own: held for the whole run.
struct HeldLocks {
  std::vector<ReplaceLock> replaced;
  std::vector<PosixFile> appended;
};

HeldLocks lockOutputs(const std::vector<BatchOutput>& outputs) {
  HeldLocks locks;
  for (const BatchOutput& output : outputs) {
    if (output.option == "--log" || output.option == "--csv") continue;
    withFile(output.path, [&] {
      if (output.kind == OutputKind::replaced)
        locks.replaced.emplace_back(output.path);
      else
        locks.appended.push_back(openLockedForAppending(output.path));
    });
  }
  return locks;
}

// A signal before the first cycle: nothing has run, so nothing is written.
struct EndedBeforeTheRun {
  int status = 0;
};

// The events file, read and checked whole before anything else: a bad line is a usage error.
std::vector<Event> readEvents(const BatchOptions& options, std::optional<Sha256>& digest) {
  if (!options.events) return {};
  const std::string& path = *options.events;
  const std::string text = withFile(path, [&] { return readEventsText(path); });
  digest = sha256Of({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  try {
    return parseEvents(text, EventsReader::batch);
  } catch (const EventsError& error) {
    throw Refusal{path + ":" + std::to_string(error.line()), error.what(), 2};
  }
}

// Run to a cycle number, a load that sets the counter back could keep the run from ever getting
// there: refused before the run, for every file that is there to be read (one an event of the
// run writes first is seen when the load acts).
void refuseLoadsBack(const std::vector<Event>& events, const BatchOptions& options,
                     std::uint64_t begin) {
  if (!options.until) return;
  for (const Event& event : events) {
    const auto* load = std::get_if<LoadStatus>(&event.action);
    const std::optional<std::uint64_t> latest =
        load ? latestMoment(event.time, begin, *options.until) : std::nullopt;
    std::error_code error;
    if (!latest || !std::filesystem::is_regular_file(load->file, error)) continue;
    std::optional<SavedWorld> saved;
    try {
      saved = readStatusFile(load->file);
    } catch (const Failure&) {
      continue;  // said when the load acts
    }
    if (!saved || saved->cycleNumber >= static_cast<double>(*latest)) continue;
    throw Refusal{options.events.value_or("") + ":" + std::to_string(event.line),
                  "the load sets the counter back to cycle " +
                      std::to_string(static_cast<std::uint64_t>(saved->cycleNumber)) +
                      " when it acts at cycle " + std::to_string(*latest) + "; with --until " +
                      std::to_string(*options.until) + " the run might never end",
                  2};
  }
}

// Every file given on the command line, read; the events file was read first, whole.
Inputs readInputs(const BatchOptions& options, const std::optional<Sha256>& eventsDigest) {
  Inputs inputs;
  const auto add = [&](const char* option, const std::string& file, std::size_t limit) {
    auto [at, added] = inputs.bytes.try_emplace(file);
    if (added) at->second = withFile(file, [&] { return readInputFile(file, limit); });
    inputs.manifest.push_back({option, file, sha256Of(at->second)});
  };
  if (options.load) add("--load", *options.load, inputFileLimit);
  if (options.map) add("--map", *options.map, smallInputFileLimit);
  for (const CellPlacement& cell : options.cells) add("--cell", cell.file, smallInputFileLimit);
  if (options.events && eventsDigest)
    inputs.manifest.push_back({"--events", *options.events, *eventsDigest});
  return inputs;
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
  writeWholeFile(*run.options.manifest,
                 {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                 WritePolicy::strict);
}

// How the run ended, as a viewer shows it.
std::string endOf(const Outcome& outcome, int status) {
  if (status == 1) return "failure";
  if (outcome.signal != 0) return "signal";
  return outcome.extinct ? "extinct" : outcome.stopped ? "stopped" : "done";
}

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
  if (!events.empty()) run.schedule.emplace(events, begin, end);
  // A checkpoint's moment acted before it was saved; the run goes on after it.
  if (resumed) {
    run.schedule->restore(resumed->schedule, counterOf(world));
    if (options.append) run.resumedAt = world.cycleNumber;
  }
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
    if (startRun(world)) going = going && actBetweenCycles(run);
    run.manifest.firstCycle = counterOf(world);
    if (going) runCycles(run);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - run.start).count();
  const int status = finishOutputs(run);
  if (run.watch) run.watch->finish(world, run.outcome.cycles, endOf(run.outcome, status));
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
  const TerminationHandlers handlers;
  // A log's reader that goes away is a failure of the log (EPIPE), which the run reports after
  // saving the world, instead of a signal that ends it without a word.
  std::signal(SIGPIPE, SIG_IGN);
  std::optional<Sha256> eventsDigest;
  std::vector<Event> events;
  try {
    events = readEvents(options, eventsDigest);
  } catch (const Interrupted& interrupted) {
    throw EndedBeforeTheRun{interrupted.status};  // a pipe that had not ended
  }
  const std::vector<BatchOutput> outputs = outputsOf(options);
  const RunFiles files = filesOf(options, events, outputs);
  refuseSharedFiles(files.written, files.read);
  for (const BatchOutput& output : outputs)
    withFile(output.path, [&] { requireWritableOutput(output); });

  World world;
  Run run(options, world);
  HeldLocks locks;
  SeedChoice seed;
  std::optional<RunEventsState> resumed;
  try {
    const Inputs inputs = readInputs(options, eventsDigest);
    run.manifest.inputs = inputs.manifest;
    const LoadedGenerator loaded = prepareWorld(world, options, inputs, needsLineage(events));
    requireCountableCycles(world, options);
    refuseLoadsBack(events, options, firstCycleAt(counterOf(world)));
    seed = chooseGenerator(options, loaded);
    if (!events.empty()) resumed = decodeRunEvents(loaded.events);
    locks = lockOutputs(outputs);
    // A checkpoint's events may have switched the log: the one on then goes on, whatever log
    // the run began with.
    const std::optional<std::string> log = resumed && resumed->logSwitched ? resumed->log
                                           : options.log                   ? options.log
                                           : resumed                       ? resumed->log
                                                                           : std::nullopt;
    if (resumed) run.logSwitched = resumed->logSwitched;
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
  if (!seed.seed) run.manifest.resumedFrom = options.load;
  return runAndFinish(run, events, resumed, seed.shown);
}

}  // namespace

int runBatch(const BatchOptions& options) {
  try {
    return runOrFail(options);
  } catch (const FileFailure& failure) {
    std::fprintf(stderr, "tavo batch: %s: %s\n", failure.file.c_str(),
                 failureLine(failure.code).c_str());
  } catch (const Refusal& refusal) {
    std::fprintf(stderr, "tavo batch: %s: %s\n", refusal.file.c_str(), refusal.text.c_str());
    return refusal.status;
  } catch (const LineageFileError& error) {
    std::fprintf(stderr, "tavo batch: %s: %s\n", error.file.c_str(), error.text.c_str());
  } catch (const EndedBeforeTheRun& ended) {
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
