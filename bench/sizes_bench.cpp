// Worlds of other sizes, from the classic world to 2000 x 2000 positions: what a cycle costs a
// living cell. Each world starts with one genome (gress.cel) at every position, energies spread
// out so that the cells do not all starve at once, and mutation 1, and runs 200 cycles before
// its cycles are timed (records compact, as batch runs keep them; no census). Beside the cost,
// the record changes a living cell a cycle: the cost of a cell compares across the sizes only
// while every size does the same work a cell, and with more mutations a small world evolves
// and does other work.

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchsupport.h"
#include "shared/cellfile.h"
#include "simulator/core/engine.h"
#include "simulator/core/operations.h"

namespace tavo::bench {
namespace {

constexpr WorldSize sizes[] = {classicSize, {230, 800}, {1000, 1000}, {2000, 2000}};
constexpr int settlingCycles = 200;
constexpr int repetitions = 5;
// About 50 million turns a timed run, so that even the smallest world runs long enough to time.
constexpr double turnsTimed = 5e7;
constexpr double spreadTarget = 1.5;
// The record changes a living cell must agree across the sizes within, for their costs to compare.
constexpr double workTolerance = 0.05;

// The name a size's benchmark has.
std::string benchmarkName(WorldSize size) {
  if (size.isClassic()) return "cycles/classic";
  return "cycles/" + std::to_string(size.rows) + "x" + std::to_string(size.columns);
}

std::unique_ptr<World> seededWorld(WorldSize size) {
  auto world = std::make_unique<World>(size);
  useCompactGenerations(*world);
  const GeneRecord genome = loadCellRecord(std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel");
  // Written into both generations directly: placeCell counts the whole world's cells each time.
  for (int position = 1; position <= size.positions(); ++position) {
    world->currentGeneration.write(position, genome);
    world->nextGeneration.write(position, genome);
    world->energy[std::size_t(position - 1)] = std::uint8_t(1 + position * 97 % 255);
  }
  world->individualCount = countIndividuals(*world);
  setMutationFrequency(*world, 1);
  world->random = RandomSource::seeded(1);
  startRun(*world);
  for (int cycle = 0; cycle < settlingCycles; ++cycle) advanceCycle(*world, Census::skip);
  return world;
}

// Each size's world, made and settled once: the repetitions go on from where the last one ended.
World& settledWorld(WorldSize size) {
  static std::map<int, std::unique_ptr<World>> worlds;
  std::unique_ptr<World>& world = worlds[size.positions()];
  if (!world) world = seededWorld(size);
  return *world;
}

void cycles(benchmark::State& state, WorldSize size) {
  World& world = settledWorld(size);
  double changes = 0;
  world.seam.committing = [&] { changes += double(world.changedPositions.size()); };
  double living = 0;
  for (auto _ : state) {
    advanceCycle(world, Census::skip);
    living += world.individualCount;
  }
  world.seam.committing = nullptr;
  state.counters["living"] = living / double(state.iterations());
  state.counters["changes_per_cell"] = changes / living;
}

constexpr benchmark::IterationCount timedCycles(WorldSize size) {
  return benchmark::IterationCount(turnsTimed / size.positions()) + 1;
}

// Each size of `sizes`, by the name benchmarkName gives it.
#define TAVO_SIZE_BENCHMARK(name, index)        \
  BENCHMARK_CAPTURE(cycles, name, sizes[index]) \
      ->Iterations(timedCycles(sizes[index]))   \
      ->Repetitions(repetitions)                \
      ->UseRealTime()                           \
      ->Unit(benchmark::kMillisecond)
TAVO_SIZE_BENCHMARK(classic, 0);
TAVO_SIZE_BENCHMARK(230x800, 1);
TAVO_SIZE_BENCHMARK(1000x1000, 2);
TAVO_SIZE_BENCHMARK(2000x2000, 3);

bool summarise(const KeepingReporter& results) {
  for (const WorldSize size : sizes) {
    if (results.fastestSecondsPerIteration(benchmarkName(size)) <= 0) return true;  // filtered out
  }
  char heading[160];
  std::snprintf(heading, sizeof heading,
                "worlds of rows x columns: one genome at every position, mutation 1, after %d "
                "cycles (the fastest of %d interleaved runs)",
                settlingCycles, repetitions);
  printHeading(heading);
  std::vector<double> costs;
  std::vector<double> changes;
  for (const WorldSize size : sizes) {
    const std::string key = benchmarkName(size);
    const double seconds = results.fastestSecondsPerIteration(key);
    const double living = results.counter(key, "living");
    costs.push_back(seconds * 1e9 / living);
    changes.push_back(results.counter(key, "changes_per_cell"));
    char what[96];
    std::snprintf(what, sizeof what, "%d x %d: a cycle's time a living cell", size.rows,
                  size.columns);
    printFigure(what, costs.back(), "ns");
    printFigure("  living cells (mean)", living, "");
    printFigure("  cycles", 1 / seconds, "cycles/s");
    printFigure("  record changes a living cell a cycle", changes.back(), "");
  }
  const auto [fewest, most] = std::minmax_element(changes.begin(), changes.end());
  const double workSpread = *most / *fewest - 1;
  std::printf("  the record changes a living cell %s across the sizes (%.1f %% apart)\n",
              workSpread <= workTolerance ? "agree" : "DO NOT agree", 100 * workSpread);
  const auto [cheapest, dearest] = std::minmax_element(costs.begin(), costs.end());
  char what[160];
  std::snprintf(what, sizeof what,
                "nanoseconds a living cell at most %.1f x from %d to %d positions (%.2f x)",
                spreadTarget, sizes[0].positions(), std::end(sizes)[-1].positions(),
                *dearest / *cheapest);
  return printTarget(what, *dearest / *cheapest <= spreadTarget);
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
