// What many events cost a batch run: `tavo batch --events` on the saved full world with 10,000
// and with 100,000 repeating events that act at every moment, interleaved in one run. Finding
// what acts grows with what acts (times the logarithm of the queue, and a queue that no longer
// fits the caches), so an event costs about the same in the larger file; a cycle whose cost grew
// with the file as well would make each of the larger file's events cost ten times as much.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/benchsupport.h"

extern char** environ;

namespace tavo::bench {
namespace {

constexpr int measuredCycles = 20;
constexpr int repetitions = 5;
constexpr double costLimit = 2.0;  // an event of the larger file against one of the smaller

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

// An events file of `count` lines that act at every moment, as an experiment's would.
void writeEvents(const std::string& path, int count) {
  std::ofstream out(path);
  for (int i = 0; i < count; ++i) out << "0:1:end mutation " << (i % 300) << "\n";
}

// One whole run of the real program per iteration, timed by the seconds of its own summary.
void batchRun(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TempFolder folder;
  const std::string events = folder.file("run.events");
  writeEvents(events, count);
  const std::string summaryFile = folder.file("summary.txt");
  for (auto _ : state) {
    const std::vector<std::string> arguments = {std::string(TAVO_BIN_DIR) + "/tavo",
                                                "batch",
                                                "--cycles",
                                                std::to_string(measuredCycles),
                                                "--load",
                                                savedWorldFile(),
                                                "--seed",
                                                "1",
                                                "--events",
                                                events,
                                                "--quiet"};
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

BENCHMARK(batchRun)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool summarise(const KeepingReporter& results) {
  char heading[160];
  std::snprintf(heading, sizeof heading,
                "tavo batch --events on the saved full world (the fastest of %d interleaved runs "
                "of %d cycles)",
                repetitions, measuredCycles);
  printHeading(heading);
  const double small = results.fastestSecondsPerIteration("batchRun/10000");
  const double large = results.fastestSecondsPerIteration("batchRun/100000");
  if (small <= 0 || large <= 0) return true;  // filtered out
  const double perSmall = small / (10000.0 * measuredCycles);
  const double perLarge = large / (100000.0 * measuredCycles);
  printFigure("an event, 10,000 a moment", perSmall * 1e9, "ns");
  printFigure("an event, 100,000 a moment", perLarge * 1e9, "ns");
  char target[160];
  std::snprintf(target, sizeof target, "an event of 100,000 at most %.2f x one of 10,000 (%.3f x)",
                costLimit, perLarge / perSmall);
  return printTarget(target, perLarge / perSmall <= costLimit);
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
