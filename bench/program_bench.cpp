// The interactive program as a user runs it: the real tavo in an 80 x 25 pseudo-terminal, the
// saved full world of bench/data/ loaded with H, the statistics log on, the cycles running at
// their own pace with draws seeded from the clock, and every frame a whole cycle. Its cycles a
// second, counted from the records of its log, against the reference cycle with the same draws.
// The program's runs and the reference's are interleaved, so that a machine whose load comes and
// goes weighs on both alike; the figure is the median, and the slowest and fastest runs give
// the range a loaded machine moves it in.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/benchsupport.h"
#include "bench/referencecycle.h"

namespace tavo::bench {
namespace {

constexpr double programTarget = 0.6;
constexpr auto warmUpTime = std::chrono::milliseconds(500);
constexpr auto measuredTime = std::chrono::seconds(3);
constexpr int repetitions = 5;

using Clock = std::chrono::steady_clock;

// The program on the child side of a pseudo-terminal; a thread reads everything it writes, as a
// terminal that keeps up would, and keeps the text seen since the last `clearSeen`.
class ProgramInTerminal {
 public:
  explicit ProgramInTerminal(const std::filesystem::path& folder) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    child_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (child_ < 0) throw std::runtime_error("forkpty failed");
    if (child_ == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      ::setenv("TERM", "xterm-256color", 1);
      const std::string program = std::string(TAVO_BIN_DIR) + "/tavo";
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    reader_ = std::thread([this] { drain(); });
  }
  ProgramInTerminal(const ProgramInTerminal&) = delete;
  ProgramInTerminal& operator=(const ProgramInTerminal&) = delete;
  ~ProgramInTerminal() {
    ::kill(child_, SIGKILL);
    int status = 0;
    ::waitpid(child_, &status, 0);
    stop_ = true;
    reader_.join();
    ::close(master_);
  }

  void type(const std::string& keys) const {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      throw std::runtime_error("the terminal took no keys");
    }
  }
  // Waits until the program has written `text` since the last wait.
  bool waitFor(const std::string& text, std::chrono::seconds deadline = std::chrono::seconds(20)) {
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (seen_.find(text) != std::string::npos) {
          seen_.clear();
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    std::fprintf(stderr, "waited in vain for \"%s\"; the program wrote %zu bytes since\n",
                 text.c_str(), seen_.size());
    return false;
  }
  bool ended() {
    int status = 0;
    return ::waitpid(child_, &status, WNOHANG) == child_;
  }

 private:
  void drain() {
    char buffer[1 << 16];
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      const std::lock_guard<std::mutex> lock(mutex_);
      seen_.append(buffer, static_cast<std::size_t>(got));
      // Only the latest text matters for the waits.
      if (seen_.size() > (1u << 20)) seen_.erase(0, seen_.size() - (1u << 16));
    }
  }

  pid_t child_ = -1;
  int master_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string seen_;
};

std::size_t loggedRecords(const std::filesystem::path& log) {
  const std::string text = testing::fileText(log);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) / 12;
}

// One whole session per iteration, timed by the records its log gained while it ran.
void programInTerminal(benchmark::State& state) {
  for (auto _ : state) {
    TempFolder folder;
    std::filesystem::copy_file(savedWorldFile(), folder / "verden.sav");
    ProgramInTerminal program(folder.path());
    const std::string menu = "F - Fortsett sekvens";
    if (!program.waitFor(menu)) {
      state.SkipWithError("the console did not open");
      return;
    }
    program.type("h");
    program.waitFor("Filnavn:");
    // Neither command draws the menu again: the world loaded and the log on show in their files.
    program.type("verden.sav\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    program.type("s");
    program.waitFor("Statistikkfil:");
    program.type("logg.txt\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    program.type("f");
    std::this_thread::sleep_for(warmUpTime);
    const std::size_t before = loggedRecords(folder / "logg.txt");
    const auto start = Clock::now();
    std::this_thread::sleep_for(measuredTime);
    const std::size_t after = loggedRecords(folder / "logg.txt");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    program.type(" ");
    program.waitFor(menu);
    program.type("\x1b");
    if (after <= before) {
      state.SkipWithError("no cycle was logged");
      return;
    }
    // The iteration's time is that of one cycle, so that the median of the runs is taken.
    state.SetIterationTime(seconds / static_cast<double>(after - before));
    state.counters["cycles/s"] = static_cast<double>(after - before) / seconds;
  }
}

void referenceTimeSeeded(benchmark::State& state) {
  reference::ReferenceWorld world = reference::referenceWorldOf(savedFullWorld(), RandomSource{});
  for (auto _ : state) reference::runReferenceCycle(world);
}

BENCHMARK(programInTerminal)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(referenceTimeSeeded)
    ->Iterations(2000)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

bool summarise(const KeepingReporter& results) {
  const double perCycle = results.secondsPerIteration("programInTerminal");
  const double reference = results.secondsPerIteration("referenceTimeSeeded");
  if (perCycle <= 0 || reference <= 0) return true;  // filtered out
  const double program = 1 / perCycle;
  char heading[112];
  std::snprintf(heading, sizeof heading,
                "tavo in a pseudo-terminal on the saved full world (median of %d interleaved runs "
                "of 3 s)",
                repetitions);
  printHeading(heading);
  printFigure("tavo, loaded with H, log on, clock draws", program, "cycles/s");
  printFigure("  its slowest run", 1 / results.slowestSecondsPerIteration("programInTerminal"),
              "cycles/s");
  printFigure("  its fastest run", 1 / results.fastestSecondsPerIteration("programInTerminal"),
              "cycles/s");
  printFigure("reference cycle, draws seeded from the clock", 1 / reference, "cycles/s");
  const double ratio = program * reference;
  printFigure("as a ratio to the reference", ratio, "x");
  // The slowest program run against the fastest reference run and the other way round: how far
  // the ratio of any one pair of runs strays.
  printFigure("  at least",
              results.fastestSecondsPerIteration("referenceTimeSeeded") /
                  results.slowestSecondsPerIteration("programInTerminal"),
              "x");
  printFigure("  at most",
              results.slowestSecondsPerIteration("referenceTimeSeeded") /
                  results.fastestSecondsPerIteration("programInTerminal"),
              "x");
  char what[96];
  std::snprintf(what, sizeof what, "tavo in a terminal at least %.1f x the reference (%.2f x)",
                programTarget, ratio);
  return printTarget(what, ratio >= programTarget);
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runInterleavedBenchmarks(argc, argv, tavo::bench::summarise);
}
