// What the census costs a batch run, as runs take it: `tavo batch` on the saved full world with
// no log, with a log of every 100th cycle (--log-every 100), with a log of every cycle and with
// a condition on the species (asked after every cycle), interleaved in one run. A run keeps the
// species tally through a cycle only when that cycle's census or a question after it needs it,
// so a log of every 100th cycle costs about what no log does.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/batchprocess.h"
#include "bench/benchsupport.h"

namespace tavo::bench {
namespace {

constexpr int measuredCycles = 10000;
constexpr int repetitions = 7;
constexpr double sampledCostLimit = 1.03;  // a log of every 100th cycle against none

enum Census { none, everyHundredth, everyCycle, speciesCondition };

std::vector<std::string> censusOptions(Census census, const TempFolder& folder) {
  const std::string log = folder.file("run.log");
  switch (census) {
    case none: return {};
    case everyHundredth: return {"--log", log, "--log-every", "100"};
    case everyCycle: return {"--log", log};
    case speciesCondition: {
      // Never true (a world holds at most 1840 species), so it is asked after every cycle.
      const std::string events = folder.file("run.events");
      std::ofstream(events) << "when species >= 100000 stop\n";
      return {"--events", events};
    }
  }
  return {};
}

// One whole run of the real program per iteration.
void batchRun(benchmark::State& state) {
  TempFolder folder;
  const std::vector<std::string> arguments =
      batchArguments(measuredCycles, censusOptions(static_cast<Census>(state.range(0)), folder));
  for (auto _ : state) {
    std::remove(folder.file("run.log").c_str());
    if (!timedBatchRun(state, arguments, folder)) return;
  }
}

BENCHMARK(batchRun)
    ->Arg(none)
    ->Arg(everyHundredth)
    ->Arg(everyCycle)
    ->Arg(speciesCondition)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool summarise(const KeepingReporter& results) {
  const double alone = results.fastestSecondsPerIteration("batchRun/0");
  if (alone <= 0) return true;  // filtered out
  char heading[160];
  std::snprintf(heading, sizeof heading,
                "the census of tavo batch on the saved full world (the fastest of %d interleaved "
                "runs of %d cycles)",
                repetitions, measuredCycles);
  printHeading(heading);
  printFigure("no log", measuredCycles / alone, "cycles/s");
  const struct {
    Census census;
    const char* what;
  } runs[] = {{everyHundredth, "--log-every 100, cost against no log"},
              {everyCycle, "--log (every cycle), cost against no log"},
              {speciesCondition, "a species condition, cost against no log"}};
  double sampled = 0;
  for (const auto& run : runs) {
    const double seconds =
        results.fastestSecondsPerIteration("batchRun/" + std::to_string(run.census));
    if (seconds <= 0) continue;
    printFigure(run.what, seconds / alone, "x");
    if (run.census == everyHundredth) sampled = seconds / alone;
  }
  if (sampled <= 0) return true;
  char target[128];
  std::snprintf(target, sizeof target, "--log-every 100 at most %.2f x no log (%.3f x)",
                sampledCostLimit, sampled);
  return printTarget(target, sampled <= sampledCostLimit);
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
