// The program against the old code: the same run of `tavo batch` on the saved full world, an
// 80 x 23 world, by this build's tavo and by the tavo of the commit before worlds of any size,
// interleaved. bench/run builds the old one once (bench/old-tavo) and gives its path in
// TAVO_OLD_TAVO. Both runs must end in the same world, or they did not do the same work.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/batchprocess.h"
#include "bench/benchsupport.h"

namespace tavo::bench {
namespace {

constexpr int measuredCycles = 20000;
constexpr int repetitions = 11;
constexpr double speedTarget = 0.98;

std::string oldProgram() {
  const char* program = std::getenv("TAVO_OLD_TAVO");
  return program == nullptr ? "" : program;
}

void batchRun(benchmark::State& state, const std::string& program) {
  if (program.empty()) {
    state.SkipWithError("TAVO_OLD_TAVO names no old tavo (bench/run builds one)");
    return;
  }
  TempFolder folder;
  const std::vector<std::string> arguments = batchArguments(measuredCycles, {}, program);
  for (auto _ : state) {
    const std::optional<std::string> summary = timedBatchRun(state, arguments, folder);
    if (!summary) return;
    state.counters["living"] = summaryValue(*summary, "individuals");
    state.counters["species"] = summaryValue(*summary, "species");
  }
}

void newCode(benchmark::State& state) { batchRun(state, tavoProgram()); }
void oldCode(benchmark::State& state) { batchRun(state, oldProgram()); }

BENCHMARK(newCode)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(oldCode)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool summarise(const KeepingReporter& results) {
  const double fresh = results.fastestSecondsPerIteration("newCode");
  const double old = results.fastestSecondsPerIteration("oldCode");
  if (fresh <= 0 && old <= 0) return true;  // filtered out
  char heading[160];
  std::snprintf(heading, sizeof heading,
                "tavo batch against the old code's on the saved full world (the fastest of %d "
                "interleaved runs of %d cycles)",
                repetitions, measuredCycles);
  printHeading(heading);
  char what[160];
  if (fresh <= 0 || old <= 0) {
    std::snprintf(what, sizeof what, "at least %.2f x the old code's speed (%s did not run)",
                  speedTarget, fresh <= 0 ? "this build's tavo" : "the old code's tavo");
    return printTarget(what, false);
  }
  printFigure("tavo batch of this build", measuredCycles / fresh, "cycles/s");
  printFigure("tavo batch of the old code", measuredCycles / old, "cycles/s");
  const bool sameWorld =
      results.counter("newCode", "living") == results.counter("oldCode", "living") &&
      results.counter("newCode", "species") == results.counter("oldCode", "species");
  if (!sameWorld) {
    std::snprintf(what, sizeof what,
                  "at least %.2f x the old code's speed (the two runs ended in different worlds)",
                  speedTarget);
    return printTarget(what, false);
  }
  std::snprintf(what, sizeof what, "tavo batch at least %.2f x the old code's speed (%.3f x)",
                speedTarget, old / fresh);
  return printTarget(what, old / fresh >= speedTarget);
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
