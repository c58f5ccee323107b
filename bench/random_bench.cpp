// The cost of one draw seeded afresh from the time of day against a plain pseudo-random
// generator's draw from the same range.

#include <random>

#include "bench/benchsupport.h"

namespace tavo::bench {
namespace {

void timeSeededDraws(benchmark::State& state) {
  RandomSource random;
  for (auto _ : state) benchmark::DoNotOptimize(random.draw(1, 100));
}

void mersenneTwisterDraws(benchmark::State& state) {
  std::mt19937 generator(std::random_device{}());
  std::uniform_int_distribution<int> range(1, 100);
  for (auto _ : state) benchmark::DoNotOptimize(range(generator));
}

// A full-world cycle as the program runs it, with draws seeded from the time of day; the number
// of draws a cycle makes is counted on the scripted world first.
void cycleWithSeededDraws(benchmark::State& state) {
  TempFolder folder;
  Simulator sim;
  makeFullWorld(sim, Storage::file, folder);
  warmUp(sim);
  sim.world.random.scriptCyclic(benchmarkDraws());
  const std::size_t before = sim.world.random.scriptedLeft();
  runCycle(sim);
  state.counters["draws/cycle"] = double(before - sim.world.random.scriptedLeft());
  sim.world.random = RandomSource{};
  for (auto _ : state) runCycle(sim);
}

BENCHMARK(timeSeededDraws)->Repetitions(3);
BENCHMARK(mersenneTwisterDraws)->Repetitions(3);
BENCHMARK(cycleWithSeededDraws)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMicrosecond);

bool summarise(const KeepingReporter& results) {
  const double seeded = results.secondsPerIteration("timeSeededDraws");
  const double plain = results.secondsPerIteration("mersenneTwisterDraws");
  if (seeded <= 0 || plain <= 0) return true;  // filtered out
  printHeading("random draws (medians of 3 runs)");
  printFigure("draw seeded from the time of day", seeded * 1e9, "ns");
  printFigure("std::mt19937 draw", plain * 1e9, "ns");
  printFigure("seeded draw / plain draw", seeded / plain, "x");
  const double cycle = results.secondsPerIteration("cycleWithSeededDraws");
  const double draws = results.counter("cycleWithSeededDraws", "draws/cycle");
  if (cycle <= 0) return true;
  printFigure("full-world cycle with seeded draws", cycle * 1e6, "us");
  printFigure("draws in a full-world cycle", draws, "");
  printFigure("seeded draws' share of that cycle", 100 * draws * seeded / cycle, "%");
  return true;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) { return tavo::bench::runBenchmarks(argc, argv, tavo::bench::summarise); }
