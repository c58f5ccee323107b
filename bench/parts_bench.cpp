// The parts of a cycle of the saved full world, each as a share of the whole: the turns of all
// positions, a commit of every record, the map draw and the census as a cycle takes it. What
// the census costs a batch run is census_bench's.

#include "bench/benchsupport.h"
#include "simulator/core/actions.h"
#include "simulator/core/engine.h"
#include "simulator/core/operations.h"
#include "simulator/interactive/display.h"

namespace tavo::bench {
namespace {

// The saved full world on the files as the program runs it, with statistics on. The draws are
// seeded, so that every run does the same work.
struct SteadyWorld {
  TempFolder folder;
  Simulator sim;
  SteadyWorld() {
    World& world = sim.world;
    GeneStore current = openGeneFile(folder.file(currentGenerationFile), FileLock::exclusive);
    useGenerations(world, std::move(current),
                   openGeneFile(folder.file(nextGenerationFile), FileLock::none));
    clearGeneDatabase(world);
    loadSavedWorld(world);
    world.random = RandomSource::seeded(1);
    sim.statistics.on = true;
    sim.statistics.writer = PosixFile(folder.file("stat.log"), OpenMode::appendCreate);
  }
};

void wholeCycle(benchmark::State& state) {
  SteadyWorld steady;
  for (auto _ : state) runCycle(steady.sim);
}

// The same cycles with statistics off: the difference is what the census and its log cost in
// a cycle as the program runs it.
void wholeCycleWithoutStatistics(benchmark::State& state) {
  SteadyWorld steady;
  steady.sim.statistics.on = false;
  for (auto _ : state) runCycle(steady.sim);
}

// The turns alone; what the cycle does between them is done untimed, so every timed pass
// works on a world that moves on as it does in the program.
void turnsOfAllPositions(benchmark::State& state) {
  SteadyWorld steady;
  World& world = steady.sim.world;
  for (auto _ : state) {
    state.PauseTiming();
    world.terrainChanges.clear();
    state.ResumeTiming();
    // Row by row, as the cycle runs them: each row's free neighbours are made with its turns.
    for (int row = 1; row <= classicRows; ++row)
      processPositions(world, classicSize.positionAt(row, 1),
                       classicSize.positionAt(row, classicColumns));
    state.PauseTiming();
    commitGeneration(world);
    world.map = nextMapOf(world);
    world.cycleNumber += 1;
    state.ResumeTiming();
  }
}

void commit(benchmark::State& state) {
  SteadyWorld steady;
  for (auto _ : state) commitGeneration(steady.sim.world);
}

void mapDraw(benchmark::State& state) {
  SteadyWorld steady;
  for (auto _ : state) drawMap(steady.sim);
}

// The same cycles of the same world on both sides of the census comparison.
constexpr int comparedCycles = 2000;
BENCHMARK(wholeCycle)
    ->Iterations(comparedCycles)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(wholeCycleWithoutStatistics)
    ->Iterations(comparedCycles)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(turnsOfAllPositions)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(commit)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(mapDraw)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMicrosecond);

bool summarise(const KeepingReporter& results) {
  const double cycle = results.fastestSecondsPerIteration("wholeCycle");
  if (cycle <= 0) return true;  // filtered out
  printHeading("parts of a cycle of the saved full world (the fastest of 3 to 5 interleaved runs)");
  printFigure("whole cycle", cycle * 1e6, "us");
  const struct {
    const char* key;
    const char* what;
  } parts[] = {{"turnsOfAllPositions", "turns of all positions"},
               {"commit", "commit of all 1840 records"},
               {"mapDraw", "map draw"}};
  for (const auto& part : parts) {
    const double seconds = results.fastestSecondsPerIteration(part.key);
    char what[80];
    std::snprintf(what, sizeof what, "%s (%.1f us)", part.what, seconds * 1e6);
    printFigure(what, 100 * seconds / cycle, "% of the cycle");
  }
  const double withoutStatistics =
      results.fastestSecondsPerIteration("wholeCycleWithoutStatistics");
  if (withoutStatistics > 0) {
    char what[80];
    std::snprintf(what, sizeof what, "census and log in a cycle (%.1f us)",
                  (cycle - withoutStatistics) * 1e6);
    printFigure(what, 100 * (cycle - withoutStatistics) / cycle, "% of the cycle");
  }
  return true;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
