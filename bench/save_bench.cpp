// What a checkpoint costs:
//   - as a user gets it: the wall time `tavo batch --save --every 10` takes on the saved full
//     world beyond the same run with its save at the end alone, shared out over its
//     checkpoints, each written whole (temporary file, flush to disk, rename, folder flush);
//   - the save alone, in the benchmark: the saved full world written as a checkpoint is, into a
//     folder that holds nothing else and into one that holds 100,000 other files, in processor
//     time (the system's included) and in wall time. A save looks in its folder for what killed
//     saves left there only at a run's first save, so a save among 100,000 files costs what one
//     alone does. That target is held in processor time: the waits for the disk do not grow
//     with the folder, and on a shared disk they vary far more than what is measured.

#include <time.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/batchprocess.h"
#include "bench/benchsupport.h"
#include "shared/wholefile.h"

namespace tavo::bench {
namespace {

constexpr int crowdedFolderFiles = 100000;
// Reading a folder of that size takes some 30 ms of processor time, so a save that read it would
// miss by far; what a save costs otherwise varies by a millisecond or two on a busy machine.
constexpr double crowdedExtraLimitMs = 5;
constexpr int runCycles = 2000;
constexpr int checkpointEvery = 10;
constexpr int checkpointsARun = runCycles / checkpointEvery;
constexpr int runRepetitions = 7;

using Clock = std::chrono::steady_clock;

double processorSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<std::uint8_t> savedWorldImage() {
  std::vector<std::uint8_t> image;
  encodeStatus(savedFullWorld(), image);
  return image;
}

void checkpointSave(benchmark::State& state) {
  TempFolder folder;
  for (int k = 0; k < state.range(0); ++k) {
    testing::writeFile(folder / ("other-" + std::to_string(k)), "");
  }
  const std::vector<std::uint8_t> image = savedWorldImage();
  const std::string checkpoint = folder.file("checkpoint.sav");
  // The run's first save, untimed: the one that looks through the folder.
  writeWholeFile(checkpoint, image, WritePolicy::strict);
  double wallSeconds = 0;
  for (auto _ : state) {
    const double before = processorSeconds();
    const auto start = Clock::now();
    writeWholeFile(checkpoint, image, WritePolicy::strict);
    wallSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(processorSeconds() - before);
  }
  state.counters["wall us"] = wallSeconds * 1e6 / double(state.iterations());
}
BENCHMARK(checkpointSave)
    ->Arg(0)
    ->Arg(crowdedFolderFiles)
    ->Iterations(200)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The real program on the saved full world, one run an iteration, with a checkpoint every 10
// cycles (range 1) or none; both save the world at the end, after the run's timed cycles.
void batchCheckpoints(benchmark::State& state) {
  TempFolder folder;
  std::vector<std::string> options = {"--save", folder.file("run.sav")};
  if (state.range(0) != 0)
    options.insert(options.end(), {"--every", std::to_string(checkpointEvery)});
  const std::vector<std::string> arguments = batchArguments(runCycles, options);
  for (auto _ : state) {
    if (!timedBatchRun(state, arguments, folder)) return;
  }
}
BENCHMARK(batchCheckpoints)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(runRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The wall time a checkpoint adds to a run, from the medians: the disk's waits are part of what
// a user gets, and the fastest runs would leave them out.
void summariseBatch(const KeepingReporter& results) {
  const double without = results.secondsPerIteration("batchCheckpoints/0");
  const double with = results.secondsPerIteration("batchCheckpoints/1");
  if (without <= 0 || with <= 0) return;
  char heading[160];
  std::snprintf(heading, sizeof heading,
                "tavo batch --every %d on the saved full world, wall time (medians of %d "
                "interleaved runs of %d cycles)",
                checkpointEvery, runRepetitions, runCycles);
  printHeading(heading);
  printFigure("without checkpoints", runCycles / without, "cycles/s");
  printFigure("with a checkpoint every 10 cycles", runCycles / with, "cycles/s");
  printFigure("wall time a checkpoint adds", (with - without) * 1e6 / checkpointsARun, "us");
}

bool summarise(const KeepingReporter& results) {
  summariseBatch(results);
  const double empty = results.fastestSecondsPerIteration("checkpointSave/0");
  const double crowded =
      results.fastestSecondsPerIteration("checkpointSave/" + std::to_string(crowdedFolderFiles));
  if (empty <= 0 || crowded <= 0) return true;  // filtered out
  printHeading("a checkpoint's save in the benchmark (the fastest of 3 interleaved runs)");
  printFigure("alone in its folder, processor time", empty * 1e6, "us");
  printFigure("among 100,000 files, processor time", crowded * 1e6, "us");
  printFigure("alone in its folder, wall time (a run's mean)",
              results.counter("checkpointSave/0", "wall us"), "us");
  const double extraMs = (crowded - empty) * 1e3;
  char what[112];
  std::snprintf(what, sizeof what,
                "a save among 100,000 files at most %.0f ms more than one alone (%.2f ms)",
                crowdedExtraLimitMs, extraMs);
  return printTarget(what, extraMs <= crowdedExtraLimitMs);
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
