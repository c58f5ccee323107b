// This build against the old code, the commit before worlds of any size, interleaved:
//   - the same run of `tavo batch` on the saved full world, a classic world, by this build's tavo
//     and by the old one; both runs must end in the same world, or they did not do the same work;
//   - the reference cycle, the yardstick of every other cycle benchmark, as each build's cycle
//     benchmark times it (the fastest of its own runs): reading the world's size costs it
//     something, and every ratio to it moves by as much.
// bench/run builds the old programs once (bench/old-tavo) and gives their folder in
// TAVO_OLD_PROGRAMS.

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
constexpr int referenceRepetitions = 3;

// The old code's program `name`; empty when no folder of them is given.
std::string oldProgram(const std::string& name) {
  const char* folder = std::getenv("TAVO_OLD_PROGRAMS");
  return folder == nullptr ? "" : std::string(folder) + "/" + name;
}

void batchRun(benchmark::State& state, const std::string& program) {
  if (program.empty()) {
    state.SkipWithError("TAVO_OLD_PROGRAMS names no old programs (bench/run builds them)");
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
void oldCode(benchmark::State& state) { batchRun(state, oldProgram("tavo")); }

// One iteration: a cycle benchmark program timing its reference cycle with seeded draws, timed
// by the rate its summary gives.
void referenceCycle(benchmark::State& state, const std::string& program) {
  if (program.empty()) {
    state.SkipWithError("TAVO_OLD_PROGRAMS names no old programs (bench/run builds them)");
    return;
  }
  TempFolder folder;
  const std::string output = folder.file("output.txt");
  const std::string figure = "reference cycle, seeded PCG32";
  for (auto _ : state) {
    const int status = runProgram({program, "--benchmark_filter=^referenceSeeded/"}, output);
    const std::string text = testing::fileText(output);
    const std::size_t at = text.find(figure);
    const double rate = at == std::string::npos ? 0 : std::atof(text.c_str() + at + figure.size());
    if (status > 1 || rate <= 0) {
      state.SkipWithError((program + " gave no rate of the reference cycle").c_str());
      return;
    }
    state.SetIterationTime(1 / rate);
  }
}

void newReference(benchmark::State& state) {
  referenceCycle(state, std::string(TAVO_BIN_DIR) + "/tavo-bench-cycle");
}
void oldReference(benchmark::State& state) {
  referenceCycle(state, oldProgram("tavo-bench-cycle"));
}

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
BENCHMARK(newReference)
    ->Iterations(1)
    ->Repetitions(referenceRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(oldReference)
    ->Iterations(1)
    ->Repetitions(referenceRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The reference cycle of either build; nothing when either did not run.
void summariseReference(const KeepingReporter& results) {
  const double fresh = results.fastestSecondsPerIteration("newReference");
  const double old = results.fastestSecondsPerIteration("oldReference");
  if (fresh <= 0 || old <= 0) return;
  printFigure("reference cycle of this build, seeded PCG32", 1 / fresh, "cycles/s");
  printFigure("reference cycle of the old code, seeded PCG32", 1 / old, "cycles/s");
  printFigure("  this build's speed / the old code's", old / fresh, "x");
}

bool summarise(const KeepingReporter& results) {
  const double fresh = results.fastestSecondsPerIteration("newCode");
  const double old = results.fastestSecondsPerIteration("oldCode");
  if (fresh <= 0 && old <= 0) return true;  // filtered out
  char heading[200];
  std::snprintf(heading, sizeof heading,
                "this build against the old code on the saved full world (the fastest of %d "
                "interleaved runs of tavo batch, %d cycles each)",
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
  summariseReference(results);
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
