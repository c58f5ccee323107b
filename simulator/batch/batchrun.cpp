#include "simulator/batch/batchrun.h"

#include <unistd.h>

#include <chrono>
#include <cinttypes>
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
#include "simulator/batch/progress.h"
#include "simulator/console/statusfile.h"
#include "simulator/core/census.h"
#include "simulator/core/engine.h"
#include "simulator/core/lineage.h"

namespace tavo {

namespace {

using Clock = std::chrono::steady_clock;

// A failure of one of the run's files: the line on stderr names the file.
struct FileFailure {
  int code = 0;
  std::string file;
};

struct InvalidStatusFile {
  std::string file;
};

struct NonEmptyLog {
  std::string file;
};

// A file the run will not use as asked: "tavo batch: FILE: TEXT".
struct Refusal {
  std::string file;
  std::string text;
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
  world.currentGeneration.write(position, genes);
  world.nextGeneration.write(position, genes);
  noteCellPlaced(world, position, genes);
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
  if (options.load) {
    const std::optional<SavedWorld> saved =
        withFile(*options.load, [&] { return readStatusFile(*options.load); });
    if (!saved) throw InvalidStatusFile{*options.load};
    applySavedWorld(world, *saved);
    loaded = {saved->generator, saved->generatorDamaged};
  }
  if (options.lineage.any()) startLineage(world, taxaKeptFor(options.lineage));
  if (options.map) world.map = withFile(*options.map, [&] { return loadMapLine(*options.map); });
  for (const CellPlacement& cell : options.cells) placeCell(world, cell);
  if (options.mutation) world.mutationFrequency = *options.mutation;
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
  if (options.seed) return {RandomSource::seeded(*options.seed), std::to_string(*options.seed)};
  if (loaded.state) return {RandomSource::resumed(*loaded.state), "resumed"};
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

BatchLog openLog(const BatchOptions& options, double loadedCycle) {
  const std::string& path = *options.log;
  return withFile(path, [&] {
    if (options.append && options.load) {
      const LogCut cut = cutLogAfter(path, loadedCycle);
      if (cut.records > 0 || cut.partial) {
        std::fprintf(
            stderr, "tavo batch: %s: removed %" PRIu64 " record(s)%s logged after cycle %.0f\n",
            path.c_str(), cut.records, cut.partial ? " and an incomplete one" : "", loadedCycle);
      }
    }
    BatchLog log(path);
    if (!options.append && log.length() > 0) throw NonEmptyLog{path};
    return log;
  });
}

void saveWorld(const World& world, const std::string& path) {
  std::vector<std::uint8_t> image;
  encodeStatus(savedWorldOf(world), image);
  withFile(path, [&] { writeWholeFile(path, image, WritePolicy::strict); });
}

struct Outcome {
  std::uint64_t cycles = 0;
  bool extinct = false;
  int signal = 0;
};

bool logsCycle(const BatchOptions& options, double cycleNumber) {
  // The record of the end of cycle c carries c + 1; sampling on the cycle number keeps a
  // resumed run's log in step with the run it continues.
  return options.log && static_cast<std::uint64_t>(cycleNumber - 1) % options.logEvery == 0;
}

Outcome runCycles(World& world, const BatchOptions& options, BatchLog& log,
                  std::optional<LineageOutputs>& lineage, Clock::time_point start) {
  ProgressBar progress(!options.quiet);
  Outcome outcome;
  while (outcome.cycles < options.cycles) {
    const bool logged = logsCycle(options, world.cycleNumber + 1);
    const CycleReport report = advanceCycle(world, logged ? Census::take : Census::skip);
    ++outcome.cycles;
    if (logged) withFile(log.name(), [&] { log.add(*report.statistics); });
    if (lineage) lineage->afterCycle(world);
    if (options.every && outcome.cycles % *options.every == 0 && outcome.cycles < options.cycles) {
      if (log.isOpen()) withFile(log.name(), [&] { log.flush(); });
      if (lineage) lineage->writeFiles(world);
      saveWorld(world, *options.save);
    }
    if (options.stopOnExtinction && report.individuals == 0) {
      outcome.extinct = true;
      break;
    }
    outcome.signal = pendingTerminationSignal();
    if (outcome.signal != 0) break;
    if (progress.due()) {
      progress.show({outcome.cycles, options.cycles,
                     std::chrono::duration<double>(Clock::now() - start).count(),
                     report.individuals, CountSpecies(world)});
    }
  }
  return outcome;
}

int runOrFail(const BatchOptions& options) {
  const TerminationHandlers handlers;
  World world;
  const LoadedGenerator loaded = prepareWorld(world, options);
  requireCountableCycles(world, options);
  SeedChoice seed = chooseGenerator(options, loaded);
  world.random = std::move(seed.random);
  BatchLog log;
  if (options.log) log = openLog(options, world.cycleNumber);
  std::optional<LineageOutputs> lineage;
  if (options.lineage.any()) lineage.emplace(options, world.cycleNumber);

  const Clock::time_point start = Clock::now();
  const Outcome outcome = runCycles(world, options, log, lineage, start);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  if (log.isOpen()) withFile(log.name(), [&] { log.close(); });
  if (lineage) {
    lineage->writeFiles(world);
    lineage->close();
  }
  if (options.save) saveWorld(world, *options.save);
  std::printf("cycles=%" PRIu64 " seconds=%.3f rate=%.1f individuals=%d species=%d seed=%s%s\n",
              outcome.cycles, seconds,
              seconds > 0 ? static_cast<double>(outcome.cycles) / seconds : 0.0,
              world.individualCount, CountSpecies(world), seed.shown.c_str(),
              outcome.extinct ? " extinct=yes" : "");
  std::fflush(stdout);
  return outcome.signal == 0 ? 0 : terminationStatus(outcome.signal);
}

}  // namespace

int runBatch(const BatchOptions& options) {
  try {
    return runOrFail(options);
  } catch (const FileFailure& failure) {
    std::fprintf(stderr, "tavo batch: %s: failure %d: %s\n", failure.file.c_str(), failure.code,
                 failureText(failure.code).c_str());
  } catch (const InvalidStatusFile& invalid) {
    std::fprintf(stderr, "tavo batch: %s: not a valid status file\n", invalid.file.c_str());
  } catch (const Refusal& refusal) {
    std::fprintf(stderr, "tavo batch: %s: %s\n", refusal.file.c_str(), refusal.text.c_str());
  } catch (const LineageFileError& error) {
    std::fprintf(stderr, "tavo batch: %s: %s\n", error.file.c_str(), error.text.c_str());
  } catch (const NonEmptyLog& log) {
    std::fprintf(stderr, "tavo batch: %s: the log is not empty; give --append to add to it\n",
                 log.file.c_str());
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
