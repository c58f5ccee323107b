// What watching costs a batch run: `tavo batch --watch DIR` (the files a viewer reads, at the
// default pace of one write every 500 ms) against the same run without it, on the saved full
// world, interleaved in one run; and the same two with the lineage kept, whose clades a watched
// run samples too. Each run lasts some seconds, so that its writes are a run's share of them.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/benchsupport.h"

extern char** environ;

namespace tavo::bench {
namespace {

constexpr int measuredCycles = 40000;
constexpr int repetitions = 7;
constexpr double costLimit = 1.05;

enum class Watched { no, yes };
enum class Lineages { off, on };

int runProgram(const std::vector<std::string>& arguments, const std::string& output) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error(arguments[0] + ": " + std::strerror(spawned));
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

double summaryValue(const std::string& summary, const std::string& key) {
  const std::size_t at = summary.find(" " + key + "=");
  if (at == std::string::npos) return -1;
  return std::strtod(summary.c_str() + at + key.size() + 2, nullptr);
}

// One whole run of the real program per iteration, timed by the seconds of its own summary.
void batchRun(benchmark::State& state, Watched watched, Lineages lineages) {
  TempFolder folder;
  const std::string summaryFile = folder.file("summary.txt");
  for (auto _ : state) {
    std::filesystem::remove(folder / "batch.log");
    std::vector<std::string> arguments = {std::string(TAVO_BIN_DIR) + "/tavo",
                                          "batch",
                                          "--cycles",
                                          std::to_string(measuredCycles),
                                          "--load",
                                          savedWorldFile(),
                                          "--seed",
                                          "1",
                                          "--log",
                                          folder.file("batch.log"),
                                          "--log-every",
                                          "100",
                                          "--quiet"};
    if (lineages == Lineages::on)
      arguments.insert(arguments.end(), {"--phylogeny", folder.file("phylogeny.csv")});
    if (watched == Watched::yes)
      arguments.insert(arguments.end(), {"--watch", folder.file("seen")});
    const int status = runProgram(arguments, summaryFile);
    const std::string summary = " " + testing::fileText(summaryFile);
    const double seconds = summaryValue(summary, "seconds");
    if (status != 0 || seconds <= 0) {
      state.SkipWithError(
          ("tavo batch ended with status " + std::to_string(status) + ": " + summary).c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
}

void unwatched(benchmark::State& state) { batchRun(state, Watched::no, Lineages::off); }
void watched(benchmark::State& state) { batchRun(state, Watched::yes, Lineages::off); }
void unwatchedLineage(benchmark::State& state) { batchRun(state, Watched::no, Lineages::on); }
void watchedLineage(benchmark::State& state) { batchRun(state, Watched::yes, Lineages::on); }

BENCHMARK(unwatched)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(watched)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(unwatchedLineage)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(watchedLineage)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool comparison(const KeepingReporter& results, const char* what, const char* without,
                const char* with) {
  const double plain = results.fastestSecondsPerIteration(without);
  const double seen = results.fastestSecondsPerIteration(with);
  if (plain <= 0 || seen <= 0) return true;  // filtered out
  printFigure((std::string(what) + ", not watched").c_str(), measuredCycles / plain, "cycles/s");
  printFigure((std::string(what) + ", watched").c_str(), measuredCycles / seen, "cycles/s");
  char target[128];
  std::snprintf(target, sizeof target, "%s: watched at most %.2f x the run not watched (%.3f x)",
                what, costLimit, seen / plain);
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
  const bool plain = comparison(results, "log", "unwatched", "watched");
  const bool lineage =
      comparison(results, "log and phylogeny", "unwatchedLineage", "watchedLineage");
  return plain && lineage;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
