#pragma once
// What the benchmark programs share: the tests' temporary folder, the worlds they run (the saved
// full world of bench/data/ and a scripted one), and a reporter that keeps the measured times so
// each program can print its ratios after the table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/referencecycle.h"
#include "simulator/core/operations.h"
#include "simulator/core/statusimage.h"
#include "simulator/interactive/cycle.h"
#include "simulator/interactive/simulator.h"
#include "simulator/runfiles/statusfile.h"
#include "tests/support/tempfolder.h"

namespace tavo::bench {

using testing::TempFolder;

enum class Storage { file, memory };

// The full, busy world that the headline benchmarks run: gress.cel after 5000 seeded cycles
// (bench/data/README.md says how it was made).
inline std::string savedWorldFile() { return std::string(TAVO_BENCH_DATA_DIR) + "/gress-full.sav"; }

inline const SavedWorld& savedFullWorld() {
  static const SavedWorld saved = [] {
    const std::optional<SavedWorld> read = readStatusFile(savedWorldFile());
    if (!read) throw std::runtime_error(savedWorldFile() + " is no status file");
    return *read;
  }();
  return saved;
}

// The saved world in place of the world's own, as the program has it after loading it: the
// records go to whatever stores the world has open. The draws stay the world's own.
inline void loadSavedWorld(World& world) {
  applySavedWorld(world, savedFullWorld());
  startRun(world);
}

// The reference cycle's rate on the saved world, for a benchmark that gives its own figure as a
// ratio to it in the same run: `cycles` cycles from the saved world with draws from `random`
// (RandomSource{} for the clock, as the interactive program; RandomSource::seeded(1) for batch).
inline double referenceCyclesPerSecond(RandomSource random, int cycles) {
  reference::ReferenceWorld world =
      reference::referenceWorldOf(savedFullWorld(), std::move(random));
  const auto start = std::chrono::steady_clock::now();
  for (int cycle = 0; cycle < cycles; ++cycle) reference::runReferenceCycle(world);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return cycles / seconds.count();
}

// The scripted world of the comparisons beside the headline.
inline constexpr int speciesInFullWorld = 36;
inline constexpr int warmUpCycles = 300;

// Species k: tolerant of every terrain, a small metabolism, eager to breed, and its own terrain
// to leave behind when it starves, so the map stays varied. All die at the same rate, 2 percent
// a cycle as the example grass does: with rates of their own the long-lived ones would take the
// world over and the share that dies would fall from cycle to cycle.
inline GeneRecord speciesGenes(int k) {
  GeneRecord genes{};
  for (int terrain = 0; terrain < 8; ++terrain)
    genes[std::size_t(terrain)] = std::uint8_t(2 + (k + terrain) % 3);
  genes[8] = 1;                          // metabolism
  genes[9] = std::uint8_t(90 + k % 11);  // reproduction
  genes[10] = 3;                         // death
  genes[11] = std::uint8_t(k % 8);       // terrain left behind
  for (int terrain = 0; terrain < 8; ++terrain)
    genes[std::size_t(12 + terrain)] = std::uint8_t(1 + (k * 7 + terrain) % 2);
  return genes;
}

// Terrain digits 0 to 7 in patches of 10 x 4 positions.
inline std::string patchedMap() {
  std::string map(classicPositions, '0');
  for (int position = 1; position <= classicPositions; ++position) {
    const int patch =
        (classicSize.rowOf(position) - 1) / 4 + (classicSize.columnOf(position) - 1) / 10;
    map[std::size_t(position - 1)] = char('0' + patch % 8);
  }
  return map;
}

// One sequence of draws for every run, so that the file-backed and the in-memory world do the
// same work cycle for cycle. A cyclic script folds each value into the range asked for.
inline std::vector<int> benchmarkDraws() {
  std::mt19937 generator(20240607u);
  std::vector<int> draws(100003);
  for (int& draw : draws) draw = static_cast<int>(generator() >> 1);
  return draws;
}

inline GeneStore openStore(Storage storage, const TempFolder& folder, const char* name,
                           FileLock lock) {
  return storage == Storage::file ? openGeneFile(folder.file(name), lock) : GeneStore::inMemory();
}

// Every position holds a cell of one of the species, in bands across the map; statistics go to
// a log in `folder`. No terminal and no console: the cycles run back to back.
inline void makeFullWorld(Simulator& sim, Storage storage, const TempFolder& folder) {
  World& world = sim.world;
  GeneStore current = openStore(storage, folder, currentGenerationFile, FileLock::exclusive);
  useGenerations(world, std::move(current),
                 openStore(storage, folder, nextGenerationFile, FileLock::none));
  clearGeneDatabase(world);
  for (int position = 1; position <= classicPositions; ++position)
    placeCell(world, position, speciesGenes((position - 1) / 51 % speciesInFullWorld));
  world.map = patchedMap();
  // Energies as a long run leaves them, spread out: the same energy everywhere would make the
  // whole world starve in the same cycle.
  for (int position = 1; position <= classicPositions; ++position)
    world.energy[std::size_t(position - 1)] = std::uint8_t(1 + position * 97 % 255);
  world.cycleNumber = 1;
  sim.statistics.on = true;
  sim.statistics.writer = PosixFile(folder.file("stat.log"), OpenMode::appendCreate);
  sim.menuRequested = false;
  world.mutationFrequency = 2;
  world.random.scriptCyclic(benchmarkDraws());
  sim.screen.clear();
}

// The world after the cycles that take it from its tidy start to its steady mix.
inline void warmUp(Simulator& sim) {
  for (int cycle = 0; cycle < warmUpCycles; ++cycle) runCycle(sim);
}

inline int livingCells(const World& world) {
  int count = 0;
  for (int position = 1; position <= classicPositions; ++position)
    count += geneSumOf(world.currentGeneration.genes(position)) != 0;
  return count;
}

// Keeps every run's seconds per iteration and counters, by benchmark name and arguments.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const std::string key =
          run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      seconds_[key].push_back(run.real_accumulated_time / double(run.iterations));
      for (const auto& [name, counter] : run.counters) counters_[key][name] = counter.value;
    }
  }

  // The median over the repetitions; 0 when the benchmark did not run.
  double secondsPerIteration(const std::string& key) const {
    const auto found = seconds_.find(key);
    if (found == seconds_.end()) return 0;
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }
  // The fastest of the repetitions; 0 when the benchmark did not run. Other work on a shared
  // machine only ever adds time, and it comes and goes in spells longer than a run, so on a busy
  // machine the fastest runs are the ones it left alone, for every benchmark alike.
  double fastestSecondsPerIteration(const std::string& key) const {
    const auto found = seconds_.find(key);
    if (found == seconds_.end()) return 0;
    return *std::min_element(found->second.begin(), found->second.end());
  }
  // The slowest of the repetitions; 0 when the benchmark did not run.
  double slowestSecondsPerIteration(const std::string& key) const {
    const auto found = seconds_.find(key);
    if (found == seconds_.end()) return 0;
    return *std::max_element(found->second.begin(), found->second.end());
  }
  double counter(const std::string& key, const std::string& name) const {
    const auto found = counters_.find(key);
    if (found == counters_.end()) return 0;
    const auto value = found->second.find(name);
    return value == found->second.end() ? 0 : value->second;
  }

 private:
  std::map<std::string, std::vector<double>> seconds_;
  std::map<std::string, std::map<std::string, double>> counters_;
};

// The summary after the table: a heading, figures, and one line per target that bench/run
// collects ("target ...: holds" or "target ...: MISSED").
inline void printHeading(const char* title) { std::printf("\n== %s\n", title); }
inline void printFigure(const char* what, double value, const char* unit) {
  std::printf("  %-44s %12.3f %s\n", what, value, unit);
}
inline bool printTarget(const std::string& what, bool holds) {
  std::printf("  target %s: %s\n", what.c_str(), holds ? "holds" : "MISSED");
  return holds;
}

// Runs the registered benchmarks and then `summarise`; the exit status tells whether every
// target held.
template <typename Summary>
int runBenchmarks(int argc, char** argv, Summary summarise) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const bool allHold = summarise(reporter);
  std::fflush(stdout);
  return allHold ? 0 : 1;
}

// The same with the runs of the different benchmarks interleaved in a random order, so that a
// machine that slows down or speeds up for a while (other work, its clock) weighs on every
// benchmark alike and the ratios between them stand. An option given on the command line comes
// later and wins.
template <typename Summary>
int runInterleavedBenchmarks(int argc, char** argv, Summary summarise) {
  std::vector<char*> arguments(argv, argv + argc);
  std::string interleaved = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleaved.data());
  arguments.push_back(nullptr);
  return runBenchmarks(argc + 1, arguments.data(), summarise);
}

}  // namespace tavo::bench
