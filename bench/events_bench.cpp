// What many events cost a batch run: `tavo batch --events` on the saved full world with 10,000
// and with 100,000 repeating events that act at every moment, interleaved in one run. Finding
// what acts grows with what acts (times the logarithm of the queue, and a queue that no longer
// fits the caches), so an event costs about the same in the larger file; a cycle whose cost grew
// with the file as well would make each of the larger file's events cost ten times as much.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/batchprocess.h"
#include "bench/benchsupport.h"

namespace tavo::bench {
namespace {

constexpr int measuredCycles = 20;
constexpr int repetitions = 5;
constexpr double costLimit = 2.0;  // an event of the larger file against one of the smaller

// An events file of `count` lines that act at every moment, as an experiment's would.
void writeEvents(const std::string& path, int count) {
  std::ofstream out(path);
  for (int i = 0; i < count; ++i) out << "0:1:end mutation " << (i % 300) << "\n";
}

// One whole run of the real program per iteration.
void batchRun(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TempFolder folder;
  const std::string events = folder.file("run.events");
  writeEvents(events, count);
  const std::vector<std::string> arguments = batchArguments(measuredCycles, {"--events", events});
  for (auto _ : state)
    if (!timedBatchRun(state, arguments, folder)) return;
}

BENCHMARK(batchRun)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool summarise(const KeepingReporter& results) {
  char heading[160];
  std::snprintf(heading, sizeof heading,
                "tavo batch --events on the saved full world (the fastest of %d interleaved runs "
                "of %d cycles)",
                repetitions, measuredCycles);
  printHeading(heading);
  const double small = results.fastestSecondsPerIteration("batchRun/10000");
  const double large = results.fastestSecondsPerIteration("batchRun/100000");
  if (small <= 0 || large <= 0) return true;  // filtered out
  const double perSmall = small / (10000.0 * measuredCycles);
  const double perLarge = large / (100000.0 * measuredCycles);
  printFigure("an event, 10,000 a moment", perSmall * 1e9, "ns");
  printFigure("an event, 100,000 a moment", perLarge * 1e9, "ns");
  char target[160];
  std::snprintf(target, sizeof target, "an event of 100,000 at most %.2f x one of 10,000 (%.3f x)",
                costLimit, perLarge / perSmall);
  return printTarget(target, perLarge / perSmall <= costLimit);
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
