// What keeping the lineage costs a batch run on the saved full world:
//   - a cycle with --phylogeny and --diversity at every cycle against the same cycle with --log
//     alone, interleaved in one run (the lineage's benchmark also logs, as a run with both does);
//   - the peak memory of `tavo batch --phylogeny` at 100,000 and at 1,000,000 cycles: the
//     ancestry of the living, which is all the default phylogeny keeps, stays small however
//     long the run.
// The saved world has no lineage: its cells start as about 450 roots, which coalesce within a
// few thousand cycles, so both cycle benchmarks first run past that.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/batchprocess.h"
#include "bench/benchsupport.h"
#include "simulator/batch/batchlog.h"
#include "simulator/batch/lineageoutputs.h"
#include "simulator/core/engine.h"
#include "simulator/core/lineage.h"

namespace tavo::bench {
namespace {

constexpr int pastCoalescence = 6000;
constexpr int measuredCycles = 2000;
constexpr int repetitions = 9;
constexpr double costLimit = 1.2;
constexpr double memoryGrowthLimitMb = 4;

enum class Lineages { off, on };

void batchCycle(benchmark::State& state, Lineages lineages) {
  TempFolder folder;
  World world;
  useCompactGenerations(world);
  loadSavedWorld(world);
  world.random = RandomSource::seeded(1);
  BatchOptions options;
  options.lineage.phylogeny = folder.file("phylogeny.csv");
  options.lineage.diversity = folder.file("diversity.csv");
  std::optional<LineageOutputs> outputs;
  if (lineages == Lineages::on) {
    startLineage(world, TaxaKept::ancestry);
    outputs.emplace(options, world.cycleNumber);
  }
  for (int cycle = 0; cycle < pastCoalescence; ++cycle) advanceCycle(world, Census::skip);
  LogWriter log(folder.file("batch.log"));
  for (auto _ : state) {
    log.add(*advanceCycle(world, Census::take).statistics);
    if (outputs) outputs->afterCycle(world);
  }
  log.close();
  if (outputs) {
    outputs->writeFiles(world, PopulationFile::write);
    outputs->close();
    state.counters["taxa"] = double(world.lineage->living.size());
    state.counters["kept"] = double(taxaInOrder(*world.lineage).size());
  }
}

void logAlone(benchmark::State& state) { batchCycle(state, Lineages::off); }
void logAndLineage(benchmark::State& state) { batchCycle(state, Lineages::on); }

// The real program's peak resident memory in MB, for a run of `cycles` with --phylogeny.
double peakMegabytes(long cycles) {
  TempFolder folder;
  const std::vector<std::string> arguments =
      batchArguments(static_cast<int>(cycles), {"--phylogeny", folder.file("phylogeny.csv")});
  const FinishedProgram finished = finishProgram(startProgram(arguments, "/dev/null"));
  return finished.status == 0 ? finished.peakMegabytes : -1;
}

void peakMemory(benchmark::State& state) {
  for (auto _ : state) state.counters["peak_mb"] = peakMegabytes(long(state.range(0)));
}

BENCHMARK(logAlone)
    ->Iterations(measuredCycles)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(logAndLineage)
    ->Iterations(measuredCycles)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(peakMemory)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

bool summarise(const KeepingReporter& results) {
  bool holds = true;
  const double alone = results.fastestSecondsPerIteration("logAlone");
  const double lineage = results.fastestSecondsPerIteration("logAndLineage");
  if (alone > 0 && lineage > 0) {
    char heading[160];
    std::snprintf(heading, sizeof heading,
                  "lineage files of a batch cycle (saved full world after %d cycles; the fastest "
                  "of %d interleaved runs of %d cycles)",
                  pastCoalescence, repetitions, measuredCycles);
    printHeading(heading);
    printFigure("--log at every cycle", 1 / alone, "cycles/s");
    printFigure("--log, --phylogeny and --diversity", 1 / lineage, "cycles/s");
    printFigure("  living taxa at the end", results.counter("logAndLineage", "taxa"), "");
    printFigure("  taxa in the ancestry at the end", results.counter("logAndLineage", "kept"), "");
    printFigure("cost with the lineage / cost without", lineage / alone, "x");
    char what[128];
    std::snprintf(what, sizeof what, "cycle with the lineage files at most %.1f x (%.3f x)",
                  costLimit, lineage / alone);
    holds &= printTarget(what, lineage / alone <= costLimit);
  }
  const double short100k = results.counter("peakMemory/100000", "peak_mb");
  const double long1m = results.counter("peakMemory/1000000", "peak_mb");
  if (short100k > 0 && long1m > 0) {
    printHeading("peak memory of tavo batch --phylogeny on the saved full world");
    printFigure("100,000 cycles", short100k, "MB");
    printFigure("1,000,000 cycles", long1m, "MB");
    char what[128];
    std::snprintf(what, sizeof what, "1,000,000 cycles within %.0f MB of 100,000 (%+.1f MB)",
                  memoryGrowthLimitMb, long1m - short100k);
    holds &= printTarget(what, long1m - short100k <= memoryGrowthLimitMb);
  }
  return holds;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
