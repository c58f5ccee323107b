// The cost of one draw seeded afresh from the time of day, of one seeded PCG32 draw and of a
// plain std::mt19937 draw from the same range, and the draws' share of a real cycle: the
// interactive cycle on the saved full world.

#include <random>

#include "bench/benchsupport.h"
#include "simulator/core/engine.h"

namespace tavo::bench {
namespace {

constexpr int countedCycles = 200;

void timeSeededDraws(benchmark::State& state) {
  RandomSource random;
  for (auto _ : state) benchmark::DoNotOptimize(random.draw(1, 100));
}

void seededDraws(benchmark::State& state) {
  RandomSource random = RandomSource::seeded(1);
  for (auto _ : state) benchmark::DoNotOptimize(random.draw(1, 100));
}

void mersenneTwisterDraws(benchmark::State& state) {
  std::mt19937 generator(std::random_device{}());
  std::uniform_int_distribution<int> range(1, 100);
  for (auto _ : state) benchmark::DoNotOptimize(range(generator));
}

// The draws a cycle of the saved world makes: the steps the seeded generator takes over some
// cycles (a value the range mapping rejects counts too, as it costs a draw's work).
double drawsPerCycle() {
  World world;
  useCompactGenerations(world);
  loadSavedWorld(world);
  world.random = RandomSource::seeded(1);
  const Pcg32 before(*world.random.generator());
  for (int cycle = 0; cycle < countedCycles; ++cycle) advanceCycle(world, Census::skip);
  const Pcg32 after(*world.random.generator());
  return double(after - before) / countedCycles;
}

// The interactive cycle on the saved world, as the cycle benchmark runs it, with its draws seeded
// from the clock.
void interactiveCycle(benchmark::State& state) {
  TempFolder folder(testing::MakeCurrent::yes);
  Simulator sim;
  openGeneDatabase(sim.world);
  clearGeneDatabase(sim.world);
  loadSavedWorld(sim.world);
  sim.statistics.on = true;
  sim.statistics.writer = PosixFile(folder.file("stat.log"), OpenMode::appendCreate);
  for (auto _ : state) runCycle(sim);
  state.counters["draws/cycle"] = drawsPerCycle();
}

BENCHMARK(timeSeededDraws)->Repetitions(3);
BENCHMARK(seededDraws)->Repetitions(3);
BENCHMARK(mersenneTwisterDraws)->Repetitions(3);
BENCHMARK(interactiveCycle)
    ->Iterations(1000)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

bool summarise(const KeepingReporter& results) {
  const double clock = results.secondsPerIteration("timeSeededDraws");
  const double seeded = results.secondsPerIteration("seededDraws");
  const double plain = results.secondsPerIteration("mersenneTwisterDraws");
  if (clock <= 0 || seeded <= 0 || plain <= 0) return true;  // filtered out
  printHeading("random draws (medians of 3 runs)");
  printFigure("draw seeded from the time of day", clock * 1e9, "ns");
  printFigure("seeded PCG32 draw", seeded * 1e9, "ns");
  printFigure("std::mt19937 draw", plain * 1e9, "ns");
  printFigure("clock-seeded draw / std::mt19937 draw", clock / plain, "x");
  const double cycle = results.secondsPerIteration("interactiveCycle");
  const double draws = results.counter("interactiveCycle", "draws/cycle");
  if (cycle <= 0) return true;
  printFigure("interactive cycle on the saved full world", cycle * 1e6, "us");
  printFigure("draws in a cycle of that world", draws, "");
  printFigure("clock-seeded draws' share of that cycle", 100 * draws * clock / cycle, "%");
  return true;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runBenchmarks(argc, argv, tavo::bench::summarise);
}
