// The terminal mirror while full-world cycles run, on an 80 x 25 pseudo-terminal: the bytes it
// writes per frame against the cells that really changed since the frame before, and the frames
// it sends a second. Further runs at the program's own pace (draws seeded from the clock) and on
// an empty world (many more cycles a second) check that the frame rate stays the same whatever
// the cycle rate, and a run against a terminal that drains slowly checks that the cycles do not
// wait for it: frames are skipped instead.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "bench/benchsupport.h"
#include "shared/console/terminal.h"
#include "simulator/core/operations.h"

namespace tavo::bench {
namespace {

constexpr double framesPerSecondLimit = 65;  // "about 60": one frame in 16 ms at the most
constexpr double slowTerminalCycleShare = 0.8;
constexpr auto runLength = std::chrono::seconds(3);
// The slow terminal takes this many bytes a second, a tenth of what the frames would need.
constexpr double slowTerminalBytesPerSecond = 40000;

struct MirrorRun {
  double bytes = 0;
  double frames = 0;
  double cellsSent = 0;
  double cycles = 0;
  double seconds = 0;
};

struct MirrorFigures {
  double fullRepaintBytes = 0;
  MirrorRun fullWorld;
  MirrorRun seededDraws;
  MirrorRun emptyWorld;
};

// Cycles for a while as the program runs them; each cycle offers its picture to the terminal.
MirrorRun runCycles(Simulator& sim, const TerminalSession& session) {
  MirrorRun run;
  const std::uint64_t bytesBefore = session.bytesWritten();
  const std::uint64_t framesBefore = session.framesSent();
  const std::uint64_t cellsBefore = session.cellsSent();
  const auto start = std::chrono::steady_clock::now();
  auto now = start;
  while (now - start < runLength) {
    runCycle(sim);
    ++run.cycles;
    now = std::chrono::steady_clock::now();
  }
  run.seconds = std::chrono::duration<double>(now - start).count();
  // The frame under way when the run ended is counted once it has left.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  run.bytes = double(session.bytesWritten() - bytesBefore);
  run.frames = double(session.framesSent() - framesBefore);
  run.cellsSent = double(session.cellsSent() - cellsBefore);
  return run;
}

void emptyTheWorld(World& world) {
  for (int position = 1; position <= classicPositions; ++position)
    placeCell(world, position, GeneRecord{});
}

enum class Phases { all, fullWorldOnly };

// In the child, whose controlling terminal is the pseudo-terminal.
MirrorFigures measureInTerminal(Phases phases) {
  TempFolder folder;
  Simulator sim;
  makeFullWorld(sim, Storage::file, folder);
  warmUp(sim);
  TerminalSession session(sim.screen, sim.keyboard);
  session.countBytesWritten();
  MirrorFigures figures;
  // The first frame paints every cell of the steady-state screen.
  session.present();
  figures.fullRepaintBytes = double(session.bytesWritten());
  figures.fullWorld = runCycles(sim, session);
  if (phases == Phases::fullWorldOnly) return figures;
  // The same world at the pace of the program itself, whose draws are seeded from the clock.
  const RandomSource scripted = sim.world.random;
  sim.world.random = RandomSource{};
  figures.seededDraws = runCycles(sim, session);
  sim.world.random = scripted;
  emptyTheWorld(sim.world);
  figures.emptyWorld = runCycles(sim, session);
  return figures;
}

[[noreturn]] void runChild(int resultPipe, Phases phases) {
  int status = 1;
  try {
    ::setenv("TERM", "xterm-256color", 1);
    const MirrorFigures figures = measureInTerminal(phases);
    status = ::write(resultPipe, &figures, sizeof figures) == ssize_t(sizeof figures) ? 0 : 1;
  } catch (const std::exception& error) {
    const std::string text = std::string("terminal benchmark: ") + error.what() + "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(resultPipe, text.data(), text.size());
  }
  ::_exit(status);
}

enum class Drain { fast, slow };

// The terminal side: reads what the child sends, as a terminal emulator would: everything at
// once, or at a slow terminal's rate, so that the child meets a full pseudo-terminal.
double drainUntilExit(int master, pid_t child, int& status, Drain drain) {
  double received = 0;
  char buffer[65536];
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    std::size_t room = sizeof buffer;
    if (drain == Drain::slow) {
      const double allowed =
          slowTerminalBytesPerSecond *
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      room = std::size_t(std::clamp(allowed - received, 0.0, double(sizeof buffer)));
    }
    pollfd watched{master, POLLIN, 0};
    if (room > 0 && ::poll(&watched, 1, 50) > 0) {
      const ssize_t count = ::read(master, buffer, room);
      if (count > 0) received += double(count);
      if (count > 0) continue;
    } else if (room == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (::waitpid(child, &status, WNOHANG) == child) return received;
  }
}

MirrorFigures measureOnPseudoTerminal(double& receivedBytes, Phases phases, Drain drain) {
  int results[2];
  if (::pipe(results) != 0) throw std::runtime_error("pipe failed");
  winsize size{};
  size.ws_row = screenRows;
  size.ws_col = screenColumns;
  std::fflush(nullptr);
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    ::close(results[0]);
    runChild(results[1], phases);
  }
  ::close(results[1]);
  int status = 0;
  receivedBytes = drainUntilExit(master, child, status, drain);
  ::close(master);
  MirrorFigures figures;
  char reply[512] = {};
  const ssize_t count = ::read(results[0], reply, sizeof reply);
  ::close(results[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || count != ssize_t(sizeof figures)) {
    throw std::runtime_error(count > 0 ? std::string(reply, std::size_t(count))
                                       : "the child failed");
  }
  std::memcpy(&figures, reply, sizeof figures);
  return figures;
}

double perFrame(double value, const MirrorRun& run) { return value / std::max(run.frames, 1.0); }

void terminalMirror(benchmark::State& state) {
  MirrorFigures figures;
  MirrorFigures slow;
  double received = 0;
  double slowReceived = 0;
  for (auto _ : state) {
    try {
      figures = measureOnPseudoTerminal(received, Phases::all, Drain::fast);
      slow = measureOnPseudoTerminal(slowReceived, Phases::fullWorldOnly, Drain::slow);
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      return;
    }
  }
  const MirrorRun& full = figures.fullWorld;
  state.counters["full repaint B"] = figures.fullRepaintBytes;
  state.counters["B/frame"] = perFrame(full.bytes, full);
  state.counters["cells/frame"] = perFrame(full.cellsSent, full);
  state.counters["B/cell"] = full.bytes / std::max(full.cellsSent, 1.0);
  state.counters["frames/s"] = full.frames / full.seconds;
  state.counters["cycles/s"] = full.cycles / full.seconds;
  state.counters["seeded B/frame"] = perFrame(figures.seededDraws.bytes, figures.seededDraws);
  state.counters["seeded cells/frame"] =
      perFrame(figures.seededDraws.cellsSent, figures.seededDraws);
  state.counters["seeded cycles/s"] = figures.seededDraws.cycles / figures.seededDraws.seconds;
  state.counters["seeded frames/s"] = figures.seededDraws.frames / figures.seededDraws.seconds;
  state.counters["empty frames/s"] = figures.emptyWorld.frames / figures.emptyWorld.seconds;
  state.counters["empty cycles/s"] = figures.emptyWorld.cycles / figures.emptyWorld.seconds;
  state.counters["slow frames/s"] = slow.fullWorld.frames / slow.fullWorld.seconds;
  state.counters["slow cycles/s"] = slow.fullWorld.cycles / slow.fullWorld.seconds;
  state.counters["pty bytes"] = received;
  state.counters["mirror bytes"] =
      figures.fullRepaintBytes + full.bytes + figures.seededDraws.bytes + figures.emptyWorld.bytes;
}

BENCHMARK(terminalMirror)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

bool summarise(const KeepingReporter& results) {
  const std::string key = "terminalMirror";
  const double repaint = results.counter(key, "full repaint B");
  if (repaint <= 0) return results.secondsPerIteration(key) <= 0;  // filtered out, or failed
  const auto figure = [&](const char* name) { return results.counter(key, name); };
  printHeading("terminal mirror on an 80 x 25 xterm-256color pseudo-terminal");
  printFigure("full repaint of the steady-state screen", repaint, "bytes");
  printFigure("full-world cycles", figure("cycles/s"), "cycles/s");
  printFigure("frames sent", figure("frames/s"), "frames/s");
  printFigure("cells changed per frame (of 2000)", figure("cells/frame"), "cells");
  printFigure("bytes per frame", figure("B/frame"), "bytes");
  printFigure("bytes per changed cell", figure("B/cell"), "bytes");
  printFigure("cycles with draws seeded from the clock", figure("seeded cycles/s"), "cycles/s");
  printFigure("cells changed per frame at that pace", figure("seeded cells/frame"), "cells");
  printFigure("bytes per frame at that pace", figure("seeded B/frame"), "bytes");
  printFigure("empty-world cycles", figure("empty cycles/s"), "cycles/s");
  printFigure("frames sent with empty-world cycles", figure("empty frames/s"), "frames/s");
  printFigure("full-world cycles, terminal at 40 kB/s", figure("slow cycles/s"), "cycles/s");
  printFigure("frames sent to that terminal", figure("slow frames/s"), "frames/s");
  printFigure("bytes the terminal received / bytes counted",
              figure("pty bytes") / figure("mirror bytes"), "");
  char what[160];
  const double frameRate = figure("frames/s");
  const double seededFrameRate = figure("seeded frames/s");
  const double emptyFrameRate = figure("empty frames/s");
  std::snprintf(what, sizeof what, "about 60 frames a second at the most (%.1f, %.1f and %.1f)",
                frameRate, seededFrameRate, emptyFrameRate);
  const double fastest = std::max({frameRate, seededFrameRate, emptyFrameRate});
  bool holds = printTarget(what, fastest <= framesPerSecondLimit);
  const double share = figure("slow cycles/s") / std::max(figure("cycles/s"), 1.0);
  std::snprintf(what, sizeof what,
                "a slow terminal does not slow the cycles (%.0f%% of the rate, at least %.0f%%)",
                100 * share, 100 * slowTerminalCycleShare);
  holds = printTarget(what, share >= slowTerminalCycleShare) && holds;
  return holds;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
  return tavo::bench::runBenchmarks(argc, argv, tavo::bench::summarise);
}
