// The full-world cycle with the gene database in its two files against the same cycle on
// records held in memory: the files must cost close to nothing.

#include "bench/benchsupport.h"

namespace tavo::bench {
namespace {

constexpr int measuredCycles = 1000;
constexpr double fileCostLimit = 1.25;

void fullWorldCycle(benchmark::State& state, Storage storage) {
  TempFolder folder;
  Simulator sim;
  makeFullWorld(sim, storage, folder);
  warmUp(sim);
  double living = 0;
  double species = 0;
  for (auto _ : state) {
    runCycle(sim);
    living += sim.world.individualCount;
    species += sim.world.speciesCount;
  }
  state.counters["cycles/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["living"] = living / double(state.iterations());
  state.counters["species"] = species / double(state.iterations());
}

void inMemoryCycle(benchmark::State& state) { fullWorldCycle(state, Storage::memory); }
void fileBackedCycle(benchmark::State& state) { fullWorldCycle(state, Storage::file); }

// Fixed counts, so that both sides run exactly the same cycles of the same world.
BENCHMARK(inMemoryCycle)->Iterations(measuredCycles)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(fileBackedCycle)->Iterations(measuredCycles)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMicrosecond);

bool summarise(const KeepingReporter& results) {
  const double memory = results.secondsPerIteration("inMemoryCycle");
  const double file = results.secondsPerIteration("fileBackedCycle");
  if (memory <= 0 || file <= 0) return true;  // filtered out
  printHeading("full-world cycle (median of 5 runs)");
  printFigure("in-memory records", 1 / memory, "cycles/s");
  printFigure("file-backed records", 1 / file, "cycles/s");
  printFigure("living cells (mean)", results.counter("fileBackedCycle", "living"), "");
  printFigure("species (mean)", results.counter("fileBackedCycle", "species"), "");
  const double ratio = file / memory;
  printFigure("file-backed cost / in-memory cost", ratio, "x");
  char what[96];
  std::snprintf(what, sizeof what, "file-backed cycle at most %.2f x in-memory (%.3f x)", fileCostLimit, ratio);
  return printTarget(what, ratio <= fileCostLimit);
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) { return tavo::bench::runBenchmarks(argc, argv, tavo::bench::summarise); }
