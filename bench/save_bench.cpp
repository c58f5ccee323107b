// A checkpoint's save as `tavo batch --save --every` makes it: the saved full world as a status
// file, written whole (temporary file, flush, rename, folder flush) into a folder that holds
// nothing else, and into one that holds 100,000 other files. A save looks in its folder for what
// killed saves left there only at a run's first save, so a save among 100,000 files costs what
// one alone does.
// Timed is the processor time of each save, the system's included: the waits for the disk do
// not grow with the folder, and on a shared disk they vary far more than what is measured.

#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/benchsupport.h"
#include "shared/wholefile.h"

namespace tavo::bench {
namespace {

constexpr int crowdedFolderFiles = 100000;
// Reading a folder of that size takes some 30 ms of processor time, so a save that read it would
// miss by far; what a save costs otherwise varies by a millisecond or two on a busy machine.
constexpr double crowdedExtraLimitMs = 5;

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
  for (auto _ : state) {
    const double before = processorSeconds();
    writeWholeFile(checkpoint, image, WritePolicy::strict);
    state.SetIterationTime(processorSeconds() - before);
  }
}
BENCHMARK(checkpointSave)
    ->Arg(0)
    ->Arg(crowdedFolderFiles)
    ->Iterations(200)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

bool summarise(const KeepingReporter& results) {
  const double empty = results.fastestSecondsPerIteration("checkpointSave/0");
  const double crowded =
      results.fastestSecondsPerIteration("checkpointSave/" + std::to_string(crowdedFolderFiles));
  if (empty <= 0 || crowded <= 0) return true;  // filtered out
  printHeading("a checkpoint's save, processor time (the fastest of 3 interleaved runs)");
  printFigure("into a folder of its own", empty * 1e6, "us");
  printFigure("into a folder of 100,000 files", crowded * 1e6, "us");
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
