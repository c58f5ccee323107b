// Runs side by side: 15 `tavo batch` processes on the saved full world started at once against
// one alone, interleaved. Each run is timed by its own summary line; the figure of the 15 is the
// mean of theirs, so that their ratio to the one alone is the share of its speed that each of 15
// runs at once keeps.

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/batchprocess.h"
#include "bench/benchsupport.h"

namespace tavo::bench {
namespace {

constexpr int runsAtOnce = 15;
constexpr int measuredCycles = 20000;
constexpr int repetitions = 5;
constexpr double shareTarget = 0.8;

void oneRun(benchmark::State& state) {
  TempFolder folder;
  const std::vector<std::string> arguments = batchArguments(measuredCycles, {});
  for (auto _ : state) {
    if (!timedBatchRun(state, arguments, folder)) return;
  }
}

// One iteration: the runs started together, each with a summary of its own, all waited for.
void runsTogether(benchmark::State& state) {
  TempFolder folder;
  const std::vector<std::string> arguments = batchArguments(measuredCycles, {});
  auto summaryFile = [&folder](int run) {
    return folder.file("summary-" + std::to_string(run) + ".txt");
  };
  for (auto _ : state) {
    std::vector<pid_t> runs;
    for (int run = 0; run < runsAtOnce; ++run)
      runs.push_back(startProgram(arguments, summaryFile(run)));
    double seconds = 0;
    std::string failure;
    for (int run = 0; run < runsAtOnce; ++run) {
      const int status = finishProgram(runs[std::size_t(run)]).status;
      const std::string summary = " " + testing::fileText(summaryFile(run));
      const std::optional<double> runSeconds = cycleSeconds(summary);
      if (status != 0 || !runSeconds) {
        failure = "a run ended with status " + std::to_string(status) + ": " + summary;
      } else {
        seconds += *runSeconds;
      }
    }
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    state.SetIterationTime(seconds / runsAtOnce);
  }
}

BENCHMARK(oneRun)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(runsTogether)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool summarise(const KeepingReporter& results) {
  const double alone = results.fastestSecondsPerIteration("oneRun");
  const double together = results.fastestSecondsPerIteration("runsTogether");
  if (alone <= 0 && together <= 0) return true;  // filtered out
  char heading[160];
  std::snprintf(heading, sizeof heading,
                "%d runs of tavo batch at once against one (the saved full world; the fastest of "
                "%d interleaved rounds of %d cycles)",
                runsAtOnce, repetitions, measuredCycles);
  printHeading(heading);
  char what[160];
  if (alone <= 0 || together <= 0) {
    std::snprintf(what, sizeof what, "%d runs at once at least %.1f x %d times one (no figure)",
                  runsAtOnce, shareTarget, runsAtOnce);
    return printTarget(what, false);
  }
  printFigure("one run alone", measuredCycles / alone, "cycles/s");
  printFigure("each of the runs at once (mean)", measuredCycles / together, "cycles/s");
  printFigure("all the runs at once", runsAtOnce * measuredCycles / together, "cycles/s");
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1)
    printFigure("load average after the runs (1 minute)", load[0], "");
  std::snprintf(what, sizeof what, "%d runs at once at least %.1f x %d times one (%.3f x)",
                runsAtOnce, shareTarget, runsAtOnce, alone / together);
  return printTarget(what, alone / together >= shareTarget);
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
