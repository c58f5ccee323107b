// Cycles a second on a real world, as users run them, against the reference cycle (a plain
// reading of the rules, bench/referencecycle.h) in the same run:
//   - the interactive cycle: draws seeded from the time of day, the gene database in its two
//     files, the map drawn into the screen model, the census and its log on;
//   - the batch cycle: `tavo batch --seed 1 --log` run as a process on the saved world, and the
//     same cycle in this process (compact records, as batch runs keep them, census on, the log
//     buffered);
//   - the reference cycle with either random source.
// All start from the saved full world of bench/data/. Beside them, the old comparison of the
// gene database in its files against records in memory, on a scripted world.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/batchprocess.h"
#include "bench/benchsupport.h"
#include "bench/referencecycle.h"
#include "simulator/batch/batchlog.h"
#include "simulator/core/engine.h"

namespace tavo::bench {
namespace {

// Every run of the saved world covers the same cycles, 5001 to 5000 + measuredCycles.
constexpr int measuredCycles = 2000;
constexpr int repetitions = 9;
constexpr double interactiveTarget = 0.8;
constexpr double batchTarget = 6.0;

// The comparison of the two stores.
constexpr int scriptedCycles = 1000;
constexpr double fileCostLimit = 1.25;

void interactiveCycle(benchmark::State& state) {
  // The database files go where the program puts them: in its current folder.
  TempFolder folder(testing::MakeCurrent::yes);
  Simulator sim;
  World& world = sim.world;
  openGeneDatabase(world);
  clearGeneDatabase(world);
  loadSavedWorld(world);
  sim.statistics.on = true;
  sim.statistics.writer = PosixFile(folder.file("stat.log"), OpenMode::appendCreate);
  sim.screen.clear();
  double living = 0;
  double species = 0;
  for (auto _ : state) {
    runCycle(sim);
    living += world.individualCount;
    species += world.speciesCount;
  }
  state.counters["living"] = living / double(state.iterations());
  state.counters["species"] = species / double(state.iterations());
}

void batchCycleInProcess(benchmark::State& state) {
  TempFolder folder;
  World world;
  useCompactGenerations(world);
  loadSavedWorld(world);
  world.random = RandomSource::seeded(1);
  LogWriter log(folder.file("batch.log"));
  for (auto _ : state) log.add(*advanceCycle(world, Census::take).statistics);
  log.close();
}

// The real program, as a user runs it; each iteration is one whole run.
void batchProgram(benchmark::State& state) {
  TempFolder folder;
  const std::vector<std::string> arguments =
      batchArguments(measuredCycles, {"--log", folder.file("batch.log")});
  for (auto _ : state) {
    std::remove(folder.file("batch.log").c_str());
    const std::optional<std::string> summary = timedBatchRun(state, arguments, folder);
    if (!summary) return;
    state.counters["living"] = summaryValue(*summary, "individuals");
    state.counters["species"] = summaryValue(*summary, "species");
  }
}

void referenceCycle(benchmark::State& state, RandomSource random) {
  reference::ReferenceWorld world =
      reference::referenceWorldOf(savedFullWorld(), std::move(random));
  for (auto _ : state) reference::runReferenceCycle(world);
}

void referenceTimeSeeded(benchmark::State& state) { referenceCycle(state, RandomSource{}); }
void referenceSeeded(benchmark::State& state) { referenceCycle(state, RandomSource::seeded(1)); }

// The scripted world, the same draws for both stores.
void scriptedCycle(benchmark::State& state, Storage storage) {
  TempFolder folder;
  Simulator sim;
  makeFullWorld(sim, storage, folder);
  warmUp(sim);
  for (auto _ : state) runCycle(sim);
}

void scriptedInMemory(benchmark::State& state) { scriptedCycle(state, Storage::memory); }
void scriptedFileBacked(benchmark::State& state) { scriptedCycle(state, Storage::file); }

// Fixed counts, so that every run covers the same cycles of the same world.
BENCHMARK(referenceTimeSeeded)
    ->Iterations(measuredCycles)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(referenceSeeded)
    ->Iterations(measuredCycles)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(interactiveCycle)
    ->Iterations(measuredCycles)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(batchProgram)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(batchCycleInProcess)
    ->Iterations(measuredCycles)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(scriptedInMemory)
    ->Iterations(scriptedCycles)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(scriptedFileBacked)
    ->Iterations(scriptedCycles)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void printRate(const char* what, double secondsPerCycle, double referenceSeconds,
               const char* reference) {
  printFigure(what, 1 / secondsPerCycle, "cycles/s");
  if (referenceSeconds <= 0) return;
  char ratio[96];
  std::snprintf(ratio, sizeof ratio, "  as a ratio to the reference, %s", reference);
  printFigure(ratio, referenceSeconds / secondsPerCycle, "x");
}

bool summariseSavedWorld(const KeepingReporter& results) {
  const double timeSeeded = results.fastestSecondsPerIteration("referenceTimeSeeded");
  const double seeded = results.fastestSecondsPerIteration("referenceSeeded");
  const double interactive = results.fastestSecondsPerIteration("interactiveCycle");
  const double program = results.fastestSecondsPerIteration("batchProgram") / measuredCycles;
  const double inProcess = results.fastestSecondsPerIteration("batchCycleInProcess");
  if (timeSeeded <= 0 && seeded <= 0 && interactive <= 0 && program <= 0 && inProcess <= 0)
    return true;
  char heading[160];
  std::snprintf(heading, sizeof heading,
                "cycles on the saved full world (bench/data/gress-full.sav; the fastest of %d "
                "interleaved runs of %d cycles)",
                repetitions, measuredCycles);
  printHeading(heading);
  if (timeSeeded > 0)
    printFigure("reference cycle, draws seeded from the clock", 1 / timeSeeded, "cycles/s");
  if (seeded > 0) printFigure("reference cycle, seeded PCG32", 1 / seeded, "cycles/s");
  // Other work on the machine slows the cycles unevenly; the figures of a busy machine are rough.
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1)
    printFigure("load average after the runs (1 minute)", load[0], "");
  if (interactive > 0) {
    printRate("interactive cycle (files, screen, census)", interactive, timeSeeded, "clock");
    printFigure("  living cells (mean)", results.counter("interactiveCycle", "living"), "");
    printFigure("  species (mean)", results.counter("interactiveCycle", "species"), "");
  }
  if (program > 0) printRate("tavo batch --seed 1 --log (its summary)", program, seeded, "seeded");
  if (inProcess > 0) printRate("batch cycle in this process", inProcess, seeded, "seeded");
  bool holds = true;
  char what[128];
  if (interactive > 0 && timeSeeded > 0) {
    std::snprintf(what, sizeof what,
                  "interactive cycle at least %.1f x the reference with clock draws (%.2f x)",
                  interactiveTarget, timeSeeded / interactive);
    holds &= printTarget(what, timeSeeded / interactive >= interactiveTarget);
  }
  if (program > 0 && seeded > 0) {
    std::snprintf(what, sizeof what,
                  "tavo batch at least %.1f x the reference with seeded draws (%.2f x)",
                  batchTarget, seeded / program);
    holds &= printTarget(what, seeded / program >= batchTarget);
  }
  return holds;
}

bool summariseStores(const KeepingReporter& results) {
  const double memory = results.fastestSecondsPerIteration("scriptedInMemory");
  const double file = results.fastestSecondsPerIteration("scriptedFileBacked");
  if (memory <= 0 || file <= 0) return true;  // filtered out
  char heading[128];
  std::snprintf(heading, sizeof heading,
                "gene database in its files against records in memory (scripted world, the fastest "
                "of %d runs)",
                repetitions);
  printHeading(heading);
  printFigure("in-memory records", 1 / memory, "cycles/s");
  printFigure("file-backed records", 1 / file, "cycles/s");
  const double ratio = file / memory;
  printFigure("file-backed cost / in-memory cost", ratio, "x");
  char what[96];
  std::snprintf(what, sizeof what, "file-backed cycle at most %.2f x in-memory (%.3f x)",
                fileCostLimit, ratio);
  return printTarget(what, ratio <= fileCostLimit);
}

bool summarise(const KeepingReporter& results) {
  const bool savedWorld = summariseSavedWorld(results);
  const bool stores = summariseStores(results);
  return savedWorld && stores;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
