// What watching costs a batch run: `tavo batch --watch DIR` (the files a viewer reads, at the
// default pace of one write every 500 ms) against the same run without it, on the saved full
// world, interleaved in one run, as a run is given: with its log; with its log and lineage, whose
// clades a watched run samples too; and as a sweep's run often is, with no log to count the
// species for it and every taxon that ever lived kept (--phylogeny-all), so that the clades are
// found among far more taxa than live. Each run lasts about a second, some writes of the files.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/batchprocess.h"
#include "bench/benchsupport.h"

namespace tavo::bench {
namespace {

constexpr int measuredCycles = 40000;
constexpr int repetitions = 7;
constexpr double costLimit = 1.05;

struct Setting {
  const char* name;  // the benchmarks are NAME and NAME-watched
  const char* what;
  std::vector<std::string> options;  // "@" stands for the run's folder
};

const std::vector<Setting>& settings() {
  static const std::vector<Setting> all = {
      {"log", "log", {"--log", "@/batch.log", "--log-every", "100"}},
      {"lineage",
       "log and phylogeny",
       {"--log", "@/batch.log", "--log-every", "100", "--phylogeny", "@/phylogeny.csv"}},
      {"everyTaxon",
       "no log, every taxon kept",
       {"--phylogeny", "@/phylogeny.csv", "--phylogeny-all"}},
  };
  return all;
}

// One whole run of the real program per iteration.
void batchRun(benchmark::State& state, const Setting& setting, bool watched) {
  TempFolder folder;
  std::vector<std::string> options;
  for (const std::string& option : setting.options)
    options.push_back(option[0] == '@' ? folder.file(option.substr(2)) : option);
  if (watched) options.insert(options.end(), {"--watch", folder.file("seen")});
  const std::vector<std::string> arguments = batchArguments(measuredCycles, options);
  for (auto _ : state) {
    std::remove(folder.file("batch.log").c_str());
    if (!timedBatchRun(state, arguments, folder)) return;
  }
}

void registerRuns() {
  for (const Setting& setting : settings()) {
    for (const bool watched : {false, true}) {
      const std::string name = std::string(setting.name) + (watched ? "-watched" : "");
      benchmark::RegisterBenchmark(name.c_str(), batchRun, setting, watched)
          ->Iterations(1)
          ->Repetitions(repetitions)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

bool comparison(const KeepingReporter& results, const Setting& setting) {
  const double plain = results.fastestSecondsPerIteration(setting.name);
  const double seen = results.fastestSecondsPerIteration(std::string(setting.name) + "-watched");
  if (plain <= 0 || seen <= 0) return true;  // filtered out
  printFigure((std::string(setting.what) + ", not watched").c_str(), measuredCycles / plain,
              "cycles/s");
  printFigure((std::string(setting.what) + ", watched").c_str(), measuredCycles / seen, "cycles/s");
  char target[128];
  std::snprintf(target, sizeof target, "%s: watched at most %.2f x the run not watched (%.3f x)",
                setting.what, costLimit, seen / plain);
  return printTarget(target, seen / plain <= costLimit);
}

bool summarise(const KeepingReporter& results) {
  char heading[160];
  std::snprintf(heading, sizeof heading,
                "tavo batch --watch on the saved full world (the fastest of %d interleaved runs "
                "of %d cycles)",
                repetitions, measuredCycles);
  printHeading(heading);
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1)
    printFigure("load average after the runs (1 minute)", load[0], "");
  bool holds = true;
  for (const Setting& setting : settings()) holds &= comparison(results, setting);
  return holds;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  tavo::bench::registerRuns();
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
