#include "simulator/batch/batchrun.h"

#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "shared/failures.h"
#include "shared/mapfile.h"
#include "shared/posixfile.h"
#include "shared/signals.h"
#include "shared/wholefile.h"
#include "simulator/batch/batchlog.h"
#include "simulator/batch/lineageoutputs.h"
#include "simulator/batch/outputs.h"
#include "simulator/batch/progress.h"
#include "simulator/core/census.h"
#include "simulator/core/engine.h"
#include "simulator/core/lineage.h"
#include "simulator/core/operations.h"
#include "simulator/core/statusimage.h"
#include "simulator/rescue.h"
#include "simulator/statusfile.h"

namespace tavo {

namespace {

using Clock = std::chrono::steady_clock;

// A failure of one of the run's files: the line on stderr names the file.
struct FileFailure {
  int code = 0;
  std::string file;
};

template <typename Work>
auto withFile(const std::string& file, Work work) {
  try {
    return work();
  } catch (const Failure& failure) {
    throw FileFailure{failure.code(), file};
  }
}

GeneRecord readCellFile(const std::string& path) {
  // Nobody is watching: a missing cell file is a failure, never a new empty file.
  PosixFile file(path, OpenMode::readOnly);
  GeneRecord genes{};
  file.readAt(genes, 0);
  return genes;
}

void placeCell(World& world, const CellPlacement& cell) {
  const GeneRecord genes = withFile(cell.file, [&] { return readCellFile(cell.file); });
  const int position = positionAt(cell.row, cell.column);
  placeCell(world, position, genes);
}

// What a loaded status file brings besides its world.
struct LoadedGenerator {
  std::optional<GeneratorState> state;
  bool damaged = false;
};

// The start-up world, then the inputs in the order a user would give them in the console.
LoadedGenerator prepareWorld(World& world, const BatchOptions& options) {
  useMemoryDatabase(world);
  LoadedGenerator loaded;
  std::vector<std::uint8_t> savedLineage;
  if (options.load) {
    const std::optional<SavedWorld> saved =
        withFile(*options.load, [&] { return readStatusFile(*options.load); });
    if (!saved) throw Refusal{*options.load, "not a valid status file"};
    applySavedWorld(world, *saved);
    loaded = {saved->generator, saved->generatorDamaged};
    savedLineage = saved->lineage;
  }
  if (options.lineage.any()) startLineage(world, taxaKeptFor(options.lineage), savedLineage);
  if (options.map)
    setTerrain(world, withFile(*options.map, [&] { return loadMapLine(*options.map); }));
  for (const CellPlacement& cell : options.cells) placeCell(world, cell);
  if (options.mutation) setMutationFrequency(world, *options.mutation);
  if (world.cycleNumber == 0) world.cycleNumber = 1;
  world.individualCount = countIndividuals(world);
  return loaded;
}

struct SeedChoice {
  RandomSource random;
  std::string shown;  // what the summary says of the seed
};

// --seed wins; a checkpoint's own generator resumes its run; else a seed from the clock, shown
// so that the run can be repeated. A checkpoint whose generator is damaged cannot resume its
// run: that is said, and a log it was to continue is left alone.
SeedChoice chooseGenerator(const BatchOptions& options, const LoadedGenerator& loaded) {
  switch (drawsAfterLoad(Loader::batch, options.seed.has_value(), loaded.state.has_value())) {
    case DrawsAfterLoad::givenSeed:
      return {RandomSource::seeded(*options.seed), std::to_string(*options.seed)};
    case DrawsAfterLoad::savedGenerator: return {RandomSource::resumed(*loaded.state), "resumed"};
    default: break;
  }
  if (loaded.damaged && options.append) {
    throw Refusal{*options.load,
                  "the generator record is damaged; a run seeded anew would not "
                  "continue " +
                      *options.log};
  }
  const std::uint64_t seed = seedFromClock();
  if (loaded.damaged) {
    std::fprintf(stderr, "tavo batch: %s: the generator record is damaged; seeded anew with %s\n",
                 options.load->c_str(), std::to_string(seed).c_str());
  }
  return {RandomSource::seeded(seed), std::to_string(seed)};
}

// The cycle number must be able to count every cycle asked for (see the status file's limit).
void requireCountableCycles(const World& world, const BatchOptions& options) {
  constexpr double firstUncountableCycle = 9007199254740992.0;
  const double room = firstUncountableCycle - world.cycleNumber;
  if (static_cast<double>(options.cycles) > room) {
    throw Refusal{options.load.value_or("--cycles"),
                  "from cycle " + std::to_string(static_cast<std::uint64_t>(world.cycleNumber)) +
                      " at most " + std::to_string(static_cast<std::uint64_t>(room)) +
                      " cycles can be counted"};
  }
}

// The log, locked; with --load and --append first cut back to the loaded cycle.
BatchLog openLog(const BatchOptions& options, double loadedCycle) {
  const std::string& path = *options.log;
  return withFile(path, [&] {
    BatchLog log(openLockedForAppending(path));
    if (options.append && options.load) {
      LogCut cut;
      try {
        cut = cutLogAfter(path, loadedCycle);
      } catch (const NotALog&) {
        throw Refusal{path, "not a statistics log; it is left as it was"};
      }
      if (cut.records > 0 || cut.partial) {
        std::fprintf(
            stderr, "tavo batch: %s: removed %" PRIu64 " record(s)%s logged after cycle %.0f\n",
            path.c_str(), cut.records, cut.partial ? " and an incomplete one" : "", loadedCycle);
      }
    }
    if (!options.append && log.length() > 0)
      throw Refusal{path, "the log is not empty; give --append to add to it"};
    return log;
  });
}

void saveWorld(const World& world, const std::string& path) {
  std::vector<std::uint8_t> image;
  encodeStatus(savedWorldOf(world), image);
  writeWholeFile(path, image, WritePolicy::strict);
}

// The run's outputs, as their failures are told apart.
enum class Output { log, lineage, save };

// Why an output was not written in full: "tavo batch: FILE: TEXT".
struct OutputFailure {
  Output output = Output::log;
  std::string file;
  std::string text;
};

// Runs `write`; what stops it is the output's failure, and the run goes on to its end.
template <typename Write>
std::optional<OutputFailure> attempt(Output output, const std::string& file, Write write) {
  try {
    write();
  } catch (const Failure& failure) {
    return OutputFailure{
        output, file,
        "failure " + std::to_string(failure.code()) + ": " + failureText(failure.code())};
  } catch (const LineageFileError& error) {
    return OutputFailure{output, error.file, error.text};
  } catch (const Interrupted&) {
    return OutputFailure{output, file, "a signal ended its writing before it was whole"};
  }
  return std::nullopt;
}

struct Outcome {
  std::uint64_t cycles = 0;
  bool extinct = false;
  int signal = 0;
  std::optional<OutputFailure> failure;  // the output whose failure ended the cycles
};

bool logsCycle(const BatchOptions& options, double cycleNumber) {
  // The record of the end of cycle c carries c + 1; sampling on the cycle number keeps a
  // resumed run's log in step with the run it continues.
  return options.log && static_cast<std::uint64_t>(cycleNumber - 1) % options.logEvery == 0;
}

// Everything written so far reaches its file, and the world is saved: a run killed after this
// resumes from here.
std::optional<OutputFailure> checkpoint(const World& world, const BatchOptions& options,
                                        BatchLog& log, std::optional<LineageOutputs>& lineage) {
  std::optional<OutputFailure> failure = attempt(Output::log, log.name(), [&] { log.flush(); });
  if (lineage && !failure)
    failure = attempt(Output::lineage, "", [&] { lineage->writeFiles(world); });
  if (!failure)
    failure = attempt(Output::save, *options.save, [&] { saveWorld(world, *options.save); });
  return failure;
}

// The cycles, until the count is done, no individual is left (when asked), a signal arrives or
// an output fails: the outputs are then written at the end all the same.
Outcome runCycles(World& world, const BatchOptions& options, BatchLog& log,
                  std::optional<LineageOutputs>& lineage, Clock::time_point start) {
  ProgressBar progress(!options.quiet);
  Outcome outcome;
  while (outcome.cycles < options.cycles) {
    const bool logged = logsCycle(options, world.cycleNumber + 1);
    const CycleReport report = advanceCycle(world, logged ? Census::take : Census::skip);
    ++outcome.cycles;
    if (logged)
      outcome.failure = attempt(Output::log, log.name(), [&] { log.add(*report.statistics); });
    if (lineage && !outcome.failure)
      outcome.failure = attempt(Output::lineage, "", [&] { lineage->afterCycle(world); });
    if (!outcome.failure && options.every && outcome.cycles % *options.every == 0 &&
        outcome.cycles < options.cycles) {
      outcome.failure = checkpoint(world, options, log, lineage);
    }
    outcome.signal = pendingTerminationSignal();
    if (outcome.failure || outcome.signal != 0) break;
    if (options.stopOnExtinction && report.individuals == 0) {
      outcome.extinct = true;
      break;
    }
    if (progress.due()) {
      progress.show({outcome.cycles, options.cycles,
                     std::chrono::duration<double>(Clock::now() - start).count(),
                     report.individuals, CountSpecies(world)});
    }
  }
  return outcome;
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
    return "; the world could not be saved elsewhere either (failure " +
           std::to_string(failure.code()) + ": " + failureText(failure.code()) + ")";
  } catch (const Interrupted&) {
    return "; the world could not be saved elsewhere either";
  }
}

// The end of every run: the log closed and the world saved, whatever stopped the cycles. The
// status: 1 when an output was not written in full (each such output says so in one line), else
// the signal's, else 0.
int finishOutputs(const World& world, const BatchOptions& options, BatchLog& log,
                  std::optional<LineageOutputs>& lineage, const Outcome& outcome) {
  const auto failed = [&](Output output) {
    return outcome.failure && outcome.failure->output == output;
  };
  // An output that failed is left as it stands: a reader that stalled is not waited for again.
  std::vector<OutputFailure> failures;
  if (outcome.failure && !failed(Output::save)) failures.push_back(*outcome.failure);
  const auto keep = [&](std::optional<OutputFailure> failure) {
    if (failure) failures.push_back(*failure);
  };
  if (log.isOpen() && !failed(Output::log))
    keep(attempt(Output::log, log.name(), [&] { log.close(); }));
  if (lineage && !failed(Output::lineage)) {
    keep(attempt(Output::lineage, "", [&] {
      lineage->writeFiles(world);
      lineage->close();
    }));
  }
  std::optional<OutputFailure> saveFailure;
  if (options.save) {
    saveFailure = attempt(Output::save, *options.save, [&] { saveWorld(world, *options.save); });
  }
  for (const OutputFailure& failure : failures) reportFailure(failure, "");
  if (saveFailure) {
    reportFailure(*saveFailure, rescued(world));
  } else if (failed(Output::save)) {
    reportFailure(*outcome.failure, "");  // the world is saved: the run only ended early
  }
  if (!failures.empty() || saveFailure || failed(Output::save)) return 1;
  return outcome.signal == 0 ? 0 : terminationStatus(outcome.signal);
}

std::vector<BatchOutput> outputsOf(const BatchOptions& options) {
  std::vector<BatchOutput> outputs;
  if (options.log) outputs.push_back({"--log", *options.log, OutputKind::appended});
  if (options.save) outputs.push_back({"--save", *options.save, OutputKind::replaced});
  const LineageFiles& lineage = options.lineage;
  if (lineage.diversity)
    outputs.push_back({"--diversity", *lineage.diversity, OutputKind::appended});
  if (lineage.phylogeny)
    outputs.push_back({"--phylogeny", *lineage.phylogeny, OutputKind::replaced});
  if (lineage.newick) outputs.push_back({"--newick", *lineage.newick, OutputKind::replaced});
  return outputs;
}

// The locks of every output but the log, which holds its own: held for the whole run.
struct HeldLocks {
  std::vector<ReplaceLock> replaced;
  std::vector<PosixFile> appended;
};

HeldLocks lockOutputs(const std::vector<BatchOutput>& outputs) {
  HeldLocks locks;
  for (const BatchOutput& output : outputs) {
    if (output.option == "--log") continue;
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

int runOrFail(const BatchOptions& options) {
  const TerminationHandlers handlers;
  // A log's reader that goes away is a failure of the log (EPIPE), which the run reports after
  // saving the world, instead of a signal that ends it without a word.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<BatchOutput> outputs = outputsOf(options);
  refuseSharedOutputs(outputs);
  for (const BatchOutput& output : outputs)
    withFile(output.path, [&] { requireWritableOutput(output); });

  World world;
  BatchLog log;
  HeldLocks locks;
  std::optional<LineageOutputs> lineage;
  SeedChoice seed;
  try {
    const LoadedGenerator loaded = prepareWorld(world, options);
    requireCountableCycles(world, options);
    seed = chooseGenerator(options, loaded);
    world.random = std::move(seed.random);
    locks = lockOutputs(outputs);
    if (options.log) log = openLog(options, world.cycleNumber);
    if (options.lineage.any()) lineage.emplace(options, world.cycleNumber);
  } catch (const Interrupted& interrupted) {
    throw EndedBeforeTheRun{interrupted.status};
  }

  const Clock::time_point start = Clock::now();
  const Outcome outcome = runCycles(world, options, log, lineage, start);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const int status = finishOutputs(world, options, log, lineage, outcome);
  if (status == 1) return status;
  std::printf("cycles=%" PRIu64 " seconds=%.3f rate=%.1f individuals=%d species=%d seed=%s%s\n",
              outcome.cycles, seconds,
              seconds > 0 ? static_cast<double>(outcome.cycles) / seconds : 0.0,
              world.individualCount, CountSpecies(world), seed.shown.c_str(),
              outcome.extinct ? " extinct=yes" : "");
  std::fflush(stdout);
  return status;
}

}  // namespace

int runBatch(const BatchOptions& options) {
  try {
    return runOrFail(options);
  } catch (const FileFailure& failure) {
    std::fprintf(stderr, "tavo batch: %s: failure %d: %s\n", failure.file.c_str(), failure.code,
                 failureText(failure.code).c_str());
  } catch (const Refusal& refusal) {
    std::fprintf(stderr, "tavo batch: %s: %s\n", refusal.file.c_str(), refusal.text.c_str());
    return refusal.status;
  } catch (const LineageFileError& error) {
    std::fprintf(stderr, "tavo batch: %s: %s\n", error.file.c_str(), error.text.c_str());
  } catch (const EndedBeforeTheRun& ended) {
    std::fprintf(stderr, "tavo batch: ended by a signal before the first cycle; nothing written\n");
    return ended.status;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "tavo batch: failure %d: %s\n", failure.code(),
                 failureText(failure.code()).c_str());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tavo batch: failure %d: %s\n", failure::outOfMemory,
                 failureText(failure::outOfMemory).c_str());
  }
  return 1;
}

}  // namespace tavo
