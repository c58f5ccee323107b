// What a large world costs a user: `tavo batch --size` as a process, on the classic world, on
// 230 x 800 and on 2000 x 2000 (rows x columns), each seeded with gress.cel at every 64th row
// and column (an events file) at mutation 1. Its cycles a second once the cells have filled the
// world, from two runs: one of 200 cycles and one that goes on for more, each timed by its
// summary line (the seeding alike in both); and its peak resident memory, with the bytes each
// position beyond the classic world's costs.

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/batchprocess.h"
#include "bench/benchsupport.h"
#include "shared/cellfile.h"

namespace tavo::bench {
namespace {

constexpr WorldSize sizes[] = {classicSize, {230, 800}, {2000, 2000}};
// Seeds far apart, so that the events file adds next to nothing to the memory (some 400 bytes
// a seed while the run holds its events).
constexpr int seedSpacing = 64;
constexpr int fillingCycles = 200;
// The cycles timed beyond the filling run: about 100 million turns, and at least 100 cycles.
constexpr double turnsTimed = 1e8;
constexpr int fewestTimedCycles = 100;
constexpr int repetitions = 2;

int timedCycles(WorldSize size) {
  return std::max(fewestTimedCycles, int(turnsTimed / size.positions()));
}

std::string sizeText(WorldSize size) {
  return std::to_string(size.rows) + "x" + std::to_string(size.columns);
}

// The name a size's benchmark has.
std::string benchmarkName(WorldSize size) {
  return size.isClassic() ? "program/classic" : "program/" + sizeText(size);
}

// An events file that places gress.cel at every seedSpacing-th row and column, from the first,
// before the first cycle; its name.
std::string seedEvents(const TempFolder& folder, WorldSize size) {
  const GeneRecord genome = loadCellRecord(std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel");
  std::string hex;
  for (const std::uint8_t gene : genome) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", gene);
    hex += digits;
  }
  std::string file = folder.file("seeds.events");
  std::ofstream events(file);
  for (int row = 1; row <= size.rows; row += seedSpacing) {
    for (int column = 1; column <= size.columns; column += seedSpacing)
      events << "0 cell " << row << ',' << column << " genes " << hex << '\n';
  }
  return file;
}

struct ProgramRun {
  double seconds = 0;
  double peakMegabytes = 0;
  double living = 0;
};

// A run of `cycles` cycles of a world of `size` seeded by `events`; nothing when it failed.
std::optional<ProgramRun> runFor(int cycles, WorldSize size, const std::string& events,
                                 const TempFolder& folder) {
  const std::vector<std::string> arguments = {
      tavoProgram(), "batch", "--size",     sizeText(size),
      "--events",    events,  "--mutation", "1",
      "--seed",      "1",     "--cycles",   std::to_string(cycles),
      "--quiet"};
  const std::string summaryFile = folder.file("summary.txt");
  const FinishedProgram finished = finishProgram(startProgram(arguments, summaryFile));
  const std::string summary = " " + testing::fileText(summaryFile);
  const std::optional<double> seconds = cycleSeconds(summary);
  if (finished.status != 0 || !seconds) return std::nullopt;
  return ProgramRun{*seconds, finished.peakMegabytes, summaryValue(summary, "individuals")};
}

// One iteration: the filling run and the longer one; its time is a timed cycle's.
void program(benchmark::State& state, WorldSize size) {
  TempFolder folder;
  const std::string events = seedEvents(folder, size);
  for (auto _ : state) {
    const std::optional<ProgramRun> filling = runFor(fillingCycles, size, events, folder);
    const std::optional<ProgramRun> longer =
        runFor(fillingCycles + timedCycles(size), size, events, folder);
    if (!filling || !longer) {
      state.SkipWithError("tavo batch --size failed, or ran too short a time to time");
      return;
    }
    state.SetIterationTime((longer->seconds - filling->seconds) / timedCycles(size));
    state.counters["peak_mb"] = std::max(filling->peakMegabytes, longer->peakMegabytes);
    state.counters["living"] = longer->living;
  }
}

// Each size of `sizes`, by the name benchmarkName gives it.
#define TAVO_SIZE_BENCHMARK(name, index)         \
  BENCHMARK_CAPTURE(program, name, sizes[index]) \
      ->Iterations(1)                            \
      ->Repetitions(repetitions)                 \
      ->UseManualTime()                          \
      ->Unit(benchmark::kMillisecond)
TAVO_SIZE_BENCHMARK(classic, 0);
TAVO_SIZE_BENCHMARK(230x800, 1);
TAVO_SIZE_BENCHMARK(2000x2000, 2);

bool summarise(const KeepingReporter& results) {
  for (const WorldSize size : sizes) {
    if (results.fastestSecondsPerIteration(benchmarkName(size)) <= 0) return true;  // filtered out
  }
  char heading[200];
  std::snprintf(heading, sizeof heading,
                "tavo batch --size ROWSxCOLUMNS, seeded every %d rows and columns, mutation 1: "
                "cycles after the first %d (the fastest of %d runs), peak resident memory",
                seedSpacing, fillingCycles, repetitions);
  printHeading(heading);
  const double classicMegabytes = results.counter(benchmarkName(classicSize), "peak_mb");
  for (const WorldSize size : sizes) {
    const std::string key = benchmarkName(size);
    char what[96];
    std::snprintf(what, sizeof what, "%d x %d: cycles", size.rows, size.columns);
    printFigure(what, 1 / results.fastestSecondsPerIteration(key), "cycles/s");
    printFigure("  living cells at the end", results.counter(key, "living"), "");
    const double megabytes = results.counter(key, "peak_mb");
    printFigure("  peak resident memory", megabytes, "MB");
    if (size.isClassic()) continue;
    const double bytes =
        (megabytes - classicMegabytes) * 1024 * 1024 / (size.positions() - classicSize.positions());
    printFigure("  bytes a position beyond the classic world's", bytes, "bytes");
  }
  return true;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
