// The plotter on long statistics logs: `tavostat --png` against `wc -l` on the same file, and
// the plotter's peak memory for a log ten times as long.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>

#include "bench/benchsupport.h"
#include "plotter/statlog.h"
#include "shared/posixfile.h"
#include "shared/statisticsrecord.h"

extern char** environ;

namespace tavo::bench {
namespace {

constexpr double plotterCostLimit = 3.0;
constexpr double memoryGrowthLimitKiB = 1024;
constexpr std::int64_t shortLog = 100'000;
constexpr std::int64_t longLog = 1'000'000;

// A log as the simulator writes it: a full world whose counts wander a little from record to
// record, twelve lines of " value \r\n" each.
void writeLog(const std::string& path, std::int64_t records) {
  PosixFile log(path, OpenMode::writeCreateTruncate);
  std::string chunk;
  for (std::int64_t k = 1; k <= records; ++k) {
    const int wander = int(k % 97);
    StatisticsRecord record;
    record.cycleNumber = double(k + 1);
    record.individuals = std::int16_t(1700 + wander);
    record.mutationFrequency = 10;
    record.terrainCounts = {float(200 + wander), float(300 - wander), 250, 240, 230, 220, 210, 190};
    record.species = std::int16_t(30 + k % 41);
    appendStatisticsRecord(chunk, record);
    if (chunk.size() > (1u << 20)) {
      log.append(std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
      chunk.clear();
    }
  }
  log.append(std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
}

struct ChildRun {
  double seconds = 0;
  long peakKiB = 0;
};

// Runs a program with its output thrown away; its own peak memory comes from wait4.
ChildRun runProgram(std::vector<std::string> arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0]);
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(arguments[0] + " failed");
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

struct Logs {
  TempFolder folder;
  std::string shortPath = folder.file("short.log");
  std::string longPath = folder.file("long.log");
  std::string picture = folder.file("plot.png");
  Logs() {
    writeLog(shortPath, shortLog);
    writeLog(longPath, longLog);
  }
};

// The first run only brings the file into the page cache, as a user's second look at a log
// would find it.
void timeRuns(benchmark::State& state, const std::vector<std::string>& arguments) {
  long peakKiB = runProgram(arguments).peakKiB;
  for (auto _ : state) {
    const ChildRun run = runProgram(arguments);
    state.SetIterationTime(run.seconds);
    peakKiB = std::max(peakKiB, run.peakKiB);
  }
  state.counters["peak KiB"] = double(peakKiB);
}

const std::string tavostat = std::string(TAVO_BIN_DIR) + "/tavostat";

void registerBenchmarks(const Logs& logs) {
  const auto add = [](const char* name, std::vector<std::string> arguments) {
    benchmark::RegisterBenchmark(name, [arguments](benchmark::State& state) { timeRuns(state, arguments); })
        ->UseManualTime()
        ->Iterations(3)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
  };
  add("wcLongLog", {"/usr/bin/wc", "-l", logs.longPath});
  add("plotterLongLog", {tavostat, "--png", logs.picture, logs.longPath});
  add("plotterShortLog", {tavostat, "--png", logs.picture, logs.shortPath});
}

bool summarise(const KeepingReporter& results) {
  const double wc = results.secondsPerIteration("wcLongLog");
  const double plotter = results.secondsPerIteration("plotterLongLog");
  if (wc <= 0 || plotter <= 0) return true;  // filtered out
  printHeading("plotter on 1,000,000 records (medians of 3 runs)");
  printFigure("wc -l", wc * 1e3, "ms");
  printFigure("tavostat --png", plotter * 1e3, "ms");
  printFigure("tavostat / wc -l", plotter / wc, "x");
  const double shortPeak = results.counter("plotterShortLog", "peak KiB");
  const double longPeak = results.counter("plotterLongLog", "peak KiB");
  printFigure("peak memory, 100,000 records", shortPeak, "KiB");
  printFigure("peak memory, 1,000,000 records", longPeak, "KiB");
  char what[120];
  std::snprintf(what, sizeof what, "tavostat at most %.0f x wc -l (%.2f x)", plotterCostLimit, plotter / wc);
  bool holds = printTarget(what, plotter / wc <= plotterCostLimit);
  if (shortPeak <= 0) return holds;
  std::snprintf(what, sizeof what, "peak memory the same for ten times the records (%+.0f KiB)", longPeak - shortPeak);
  holds = printTarget(what, longPeak - shortPeak <= memoryGrowthLimitKiB) && holds;
  return holds;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  const tavo::bench::Logs logs;
  tavo::bench::registerBenchmarks(logs);
  return tavo::bench::runBenchmarks(argc, argv, tavo::bench::summarise);
}
