// The plotter on long statistics logs: `tavostat --png` and `tavostat --csv` against `wc -l` on
// the same file, and the plotter's peak memory for a log ten times as long. The table is written
// to a file, as users write it (`tavostat --csv logg.csv logg.txt`): whole, through a temporary
// file flushed to disk and renamed. The target is held on the same table to standard output
// (`--csv -`, thrown away), which leaves out the disk's waits: on a shared disk they vary far
// more than the reading and writing of the values that the target is about.
//
// Peak memory is the child's own: a process started by posix_spawn (or vfork) shares the
// spawning process's memory until it execs, and the kernel carries that size over into the
// child's maximum resident size, so wait4 would report the benchmark's own size. Here each
// program runs traced from a plain fork, stops as it exits, and its VmHWM (the peak of the
// memory it had after exec) is read before it is reaped; wc -l is measured the same way.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "bench/benchsupport.h"
#include "plotter/statlog.h"
#include "shared/posixfile.h"
#include "shared/statisticsrecord.h"

extern char** environ;

namespace tavo::bench {
namespace {

constexpr double plotterCostLimit = 2.0;
constexpr double csvCostLimit = 4.0;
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
};

// Runs a program with its output thrown away and gives the time it took.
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
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(arguments[0] + " failed");
  return {std::chrono::duration<double>(end - start).count()};
}

long highWaterMarkKiB(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The peak resident memory of a program of its own, in KiB: it runs traced from a plain fork,
// and its VmHWM is read when it stops on its way out, before it is reaped. -1 where tracing
// is not allowed.
long peakMemoryKiB(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  long peakKiB = -1;
  // The first stop is the exec.
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return -1;
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
  ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
  while (::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    int signal = WSTOPSIG(status);
    if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
      peakKiB = highWaterMarkKiB(child);
      signal = 0;
    }
    ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(arguments[0] + " failed");
  return peakKiB;
}

struct Logs {
  TempFolder folder;
  std::string shortPath = folder.file("short.log");
  std::string longPath = folder.file("long.log");
  std::string picture = folder.file("plot.png");
  std::string table = folder.file("table.csv");
  Logs() {
    writeLog(shortPath, shortLog);
    writeLog(longPath, longLog);
  }
};

// The first run only brings the file into the page cache, as a user's second look at a log
// would find it.
void timeRuns(benchmark::State& state, const std::vector<std::string>& arguments) {
  runProgram(arguments);
  for (auto _ : state) state.SetIterationTime(runProgram(arguments).seconds);
  state.counters["peak KiB"] = double(peakMemoryKiB(arguments));
}

const std::string tavostat = std::string(TAVO_BIN_DIR) + "/tavostat";

void registerBenchmarks(const Logs& logs) {
  const auto add = [](const char* name, const std::vector<std::string>& arguments) {
    benchmark::RegisterBenchmark(
        name, [arguments](benchmark::State& state) { timeRuns(state, arguments); })
        ->UseManualTime()
        ->Iterations(3)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
  };
  add("wcLongLog", {"/usr/bin/wc", "-l", logs.longPath});
  add("plotterLongLog", {tavostat, "--png", logs.picture, logs.longPath});
  add("plotterShortLog", {tavostat, "--png", logs.picture, logs.shortPath});
  add("csvLongLog", {tavostat, "--csv", logs.table, logs.longPath});
  add("csvShortLog", {tavostat, "--csv", logs.table, logs.shortPath});
  add("csvOutLongLog", {tavostat, "--csv", "-", logs.longPath});
  add("fittedPlotLongLog", {tavostat, "--fit", "--png", logs.picture, logs.longPath});
}

bool summarise(const KeepingReporter& results) {
  const double wc = results.secondsPerIteration("wcLongLog");
  const double plotter = results.secondsPerIteration("plotterLongLog");
  if (wc <= 0 || plotter <= 0) return true;  // filtered out
  const double csv = results.secondsPerIteration("csvLongLog");
  const double csvOut = results.secondsPerIteration("csvOutLongLog");
  const double fitted = results.secondsPerIteration("fittedPlotLongLog");
  printHeading("plotter on 1,000,000 records (medians of 3 runs)");
  printFigure("wc -l", wc * 1e3, "ms");
  printFigure("tavostat --png", plotter * 1e3, "ms");
  printFigure("tavostat --png / wc -l", plotter / wc, "x");
  if (csv > 0) {
    printFigure("tavostat --csv FILE (flushed to disk)", csv * 1e3, "ms");
    printFigure("tavostat --csv FILE / wc -l", csv / wc, "x");
  }
  if (csvOut > 0) {
    printFigure("tavostat --csv - (to /dev/null)", csvOut * 1e3, "ms");
    printFigure("tavostat --csv - / wc -l", csvOut / wc, "x");
  }
  if (fitted > 0) printFigure("tavostat --fit --png (every record drawn)", fitted * 1e3, "ms");
  printFigure("peak memory of wc -l", results.counter("wcLongLog", "peak KiB"), "KiB");
  const double shortPeak = results.counter("plotterShortLog", "peak KiB");
  const double longPeak = results.counter("plotterLongLog", "peak KiB");
  printFigure("peak memory of --png, 100,000 records", shortPeak, "KiB");
  printFigure("peak memory of --png, 1,000,000 records", longPeak, "KiB");
  const double csvShortPeak = results.counter("csvShortLog", "peak KiB");
  const double csvLongPeak = results.counter("csvLongLog", "peak KiB");
  if (csv > 0) {
    printFigure("peak memory of --csv, 100,000 records", csvShortPeak, "KiB");
    printFigure("peak memory of --csv, 1,000,000 records", csvLongPeak, "KiB");
  }
  char what[120];
  std::snprintf(what, sizeof what, "tavostat --png at most %.0f x wc -l (%.2f x)", plotterCostLimit,
                plotter / wc);
  bool holds = printTarget(what, plotter / wc <= plotterCostLimit);
  if (csvOut > 0) {
    std::snprintf(what, sizeof what, "tavostat --csv - at most %.0f x wc -l (%.2f x)", csvCostLimit,
                  csvOut / wc);
    holds = printTarget(what, csvOut / wc <= csvCostLimit) && holds;
  }
  if (shortPeak <= 0 || longPeak <= 0) {
    std::printf("  peak memory not measured: tracing a child is not allowed here\n");
    return holds;
  }
  std::snprintf(what, sizeof what,
                "--png peak memory the same for ten times the records (%+.0f KiB)",
                longPeak - shortPeak);
  holds = printTarget(what, longPeak - shortPeak <= memoryGrowthLimitKiB) && holds;
  if (csv > 0 && csvShortPeak > 0) {
    std::snprintf(what, sizeof what,
                  "--csv peak memory the same for ten times the records (%+.0f KiB)",
                  csvLongPeak - csvShortPeak);
    holds = printTarget(what, csvLongPeak - csvShortPeak <= memoryGrowthLimitKiB) && holds;
  }
  return holds;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  try {
    const tavo::bench::Logs logs;
    tavo::bench::registerBenchmarks(logs);
    return tavo::bench::runBenchmarks(argc, argv, tavo::bench::summarise);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tavo-bench-plotter: %s\n", error.what());
    return 2;
  }
}
