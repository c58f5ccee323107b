// What `tavo analyze` costs on the saved full world's founder genome (examples/gress.cel, on the
// saved world's terrain):
//   - the headline: `tavo analyze mutants` with 10 replicates of 1000 cycles for each of the
//     genome's one-step mutants and the control, the real program on every core;
//   - how trials share out: competition trials per second on every core against one core, with
//     the CPU time a trial takes on each and how many cores the run on every core had.
// The figures of a machine that other work shares are loaded ones: other work only adds time.
// CPU time a trial is what tells the code's scaling from the machine's load: the same on one
// core and on every core, the trials do not hold each other up, and every core's run falls
// short of N times one core's only by the cores other work took.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchsupport.h"
#include "shared/cellfile.h"
#include "shared/mapfile.h"
#include "simulator/analyze/compete.h"
#include "simulator/analyze/trial.h"

namespace tavo::bench {
namespace {

constexpr int scanReplicates = 10;
constexpr int scanCycles = 1000;
constexpr double scanSecondsLimit = 30;  // on a 15-core machine
constexpr double scalingLimit = 0.8;     // of N times one core's trials per second
constexpr int scalingCycles = 200;
constexpr int trialsPerCore = 4;

std::string founderCell() { return std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel"; }

unsigned cores() { return std::max(1U, std::thread::hardware_concurrency()); }

void mutantScan(benchmark::State& state) {
  TempFolder folder;
  const std::string map = folder.file("gress-full.kart");
  writeMapFile(map, savedFullWorld().map);
  const std::string command =
      std::string(TAVO_BIN_DIR) + "/tavo analyze mutants --cell " + founderCell() + " --map " +
      map + " --replicates " + std::to_string(scanReplicates) + " --cycles " +
      std::to_string(scanCycles) + " --seed 1 --csv " + folder.file("mutants.csv") + " >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("tavo analyze failed");
  }
}

// The CPU time this process has used, on all its threads.
double processSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) {
    return double(time.tv_sec) + 1e-6 * double(time.tv_usec);
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The same competition trials on `jobs` threads; the trials, the CPU time a trial and the cores
// the run kept busy (CPU time over wall time) as counters.
void competitionTrials(benchmark::State& state) {
  const auto jobs = static_cast<unsigned>(state.range(0));
  analyze::CompeteSetup setup;
  setup.world.map = savedFullWorld().map;
  setup.a = readCellFile(founderCell());
  setup.b = setup.a;
  setup.cycles = scalingCycles;
  setup.survival = analyze::Survival::measured;
  const std::size_t trials = std::size_t(trialsPerCore) * cores();
  std::vector<analyze::CompeteReplicate> results(trials);
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double cpuBefore = processSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    analyze::runAll(trials, jobs, [&](std::size_t k) {
      results[k] = analyze::runCompetition(setup, analyze::trialSeed(1, 0, k));
    });
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    cpu += processSeconds() - cpuBefore;
  }
  state.counters["trials"] = double(trials);
  state.counters["cpu_per_trial"] = cpu / double(trials * state.iterations());
  state.counters["cores_busy"] = cpu / wall;
}

BENCHMARK(mutantScan)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(competitionTrials)
    ->Arg(1)
    ->Arg(int(cores()))
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

bool summarise(const KeepingReporter& results) {
  bool holds = true;
  const double scan = results.fastestSecondsPerIteration("mutantScan");
  if (scan > 0) {
    char heading[200];
    std::snprintf(heading, sizeof heading,
                  "tavo analyze mutants, gress.cel on the saved full world's map, %d replicates of "
                  "%d cycles, %u cores (the fastest of 3 runs)",
                  scanReplicates, scanCycles, cores());
    printHeading(heading);
    printFigure("the whole scan (377 rows)", scan, "s");
    char what[128];
    std::snprintf(what, sizeof what, "scan within %.0f s on 15 cores (%.1f s on %u)",
                  scanSecondsLimit, scan, cores());
    // The target is set for 15 cores; on another machine it scales with its cores.
    holds &= printTarget(what, scan * cores() <= scanSecondsLimit * 15);
  }
  const std::string many = "competitionTrials/" + std::to_string(cores());
  const double one = results.fastestSecondsPerIteration("competitionTrials/1");
  const double all = results.fastestSecondsPerIteration(many);
  if (one > 0 && all > 0) {
    const double trials = results.counter("competitionTrials/1", "trials");
    char heading[160];
    std::snprintf(heading, sizeof heading,
                  "competition trials of %d cycles, one core against %u (the fastest of 5 runs)",
                  scalingCycles, cores());
    printHeading(heading);
    printFigure("one core", trials / one, "trials/s");
    printFigure("every core", trials / all, "trials/s");
    const double oneCpu = results.counter("competitionTrials/1", "cpu_per_trial");
    const double allCpu = results.counter(many, "cpu_per_trial");
    printFigure("CPU time a trial, one core", 1000 * oneCpu, "ms");
    printFigure("CPU time a trial, every core", 1000 * allCpu, "ms");
    printFigure("cores busy on every core (the last run)", results.counter(many, "cores_busy"), "");
    const double ratio = one / all;
    printFigure("every core / one core", ratio, "x");
    char what[128];
    std::snprintf(what, sizeof what, "every core at least %.1f x %u times one core (%.2f x)",
                  scalingLimit, cores(), ratio);
    holds &= printTarget(what, ratio >= scalingLimit * cores());
  }
  return holds;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runBenchmarks(argc, argv, tavo::bench::summarise);
}
