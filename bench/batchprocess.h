#pragma once
// The real `tavo batch` as a benchmark runs it: a whole process on the saved full world, one
// run an iteration, timed by what its own summary line gives for its cycles (loading and saving
// left out).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/benchsupport.h"

extern char** environ;

namespace tavo::bench {

// Starts the program with its output in `output` (its errors thrown away); its process.
inline pid_t startProgram(const std::vector<std::string>& arguments, const std::string& output) {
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
  return child;
}

struct FinishedProgram {
  int status = 0;            // the exit status, or 128 + the signal that ended it
  double peakMegabytes = 0;  // its largest resident memory
};

// Waits for a started program to end.
inline FinishedProgram finishProgram(pid_t child) {
  int status = 0;
  struct rusage usage {};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
          double(usage.ru_maxrss) / 1024};  // kilobytes on Linux
}

// Runs the program with its output in `output`; its exit status.
inline int runProgram(const std::vector<std::string>& arguments, const std::string& output) {
  return finishProgram(startProgram(arguments, output)).status;
}

// The value of `key=` in the summary line of tavo batch; a negative number when it is missing.
inline double summaryValue(const std::string& summary, const std::string& key) {
  const std::size_t at = summary.find(" " + key + "=");
  if (at == std::string::npos) return -1;
  return std::strtod(summary.c_str() + at + key.size() + 2, nullptr);
}

// This build's tavo.
inline std::string tavoProgram() { return std::string(TAVO_BIN_DIR) + "/tavo"; }

// `tavo batch --cycles CYCLES --load SAVED-WORLD --seed 1 --quiet`, then `options`; this build's
// tavo unless another `program` is given.
inline std::vector<std::string> batchArguments(int cycles, const std::vector<std::string>& options,
                                               const std::string& program = tavoProgram()) {
  std::vector<std::string> arguments = {
      program,  "batch", "--cycles", std::to_string(cycles), "--load", savedWorldFile(),
      "--seed", "1",     "--quiet"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return arguments;
}

// The seconds a run's cycles took, from its summary line: "seconds=" has three decimals and
// "rate=" one, so whichever a rounding moves less. Nothing when even that could move the figure
// by 1 % (a run too short to time) or the line gives neither.
inline std::optional<double> cycleSeconds(const std::string& summary) {
  const double cycles = summaryValue(summary, "cycles");
  const double seconds = summaryValue(summary, "seconds");
  const double rate = summaryValue(summary, "rate");
  if (cycles <= 0 || seconds <= 0 || rate <= 0) return std::nullopt;
  const double secondsError = 0.0005 / seconds;
  const double rateError = 0.05 / rate;
  if (std::min(secondsError, rateError) > 0.01) return std::nullopt;
  return rateError < secondsError ? cycles / rate : seconds;
}

// One iteration: the run, timed by its summary (cycleSeconds); the summary line (with a space
// before it), or nothing when the run failed or was too short to time, the benchmark then
// skipped with what it said.
inline std::optional<std::string> timedBatchRun(benchmark::State& state,
                                                const std::vector<std::string>& arguments,
                                                const TempFolder& folder) {
  const std::string summaryFile = folder.file("summary.txt");
  const int status = runProgram(arguments, summaryFile);
  const std::string summary = " " + testing::fileText(summaryFile);
  const std::optional<double> seconds = cycleSeconds(summary);
  if (status != 0 || !seconds) {
    state.SkipWithError(("tavo batch ended with status " + std::to_string(status) +
                         (status == 0 ? ", too short a run to time: " : ": ") + summary)
                            .c_str());
    return std::nullopt;
  }
  state.SetIterationTime(*seconds);
  return summary;
}

}  // namespace tavo::bench
