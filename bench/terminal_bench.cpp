// The terminal mirror while full-world cycles run: the bytes it writes per presented frame
// against a full repaint of the same screen, and the frames it presents a second, on an 80 x 25
// pseudo-terminal. Further runs at the program's own pace (draws seeded from the clock, several
// times slower) and on an empty world (several times faster) check that the frame rate stays
// the same whatever the cycle rate.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "bench/benchsupport.h"
#include "shared/console/terminal.h"

namespace tavo::bench {
namespace {

constexpr double repaintShareLimit = 0.10;
constexpr double framesPerSecondLimit = 65;  // "about 60": one frame in 16 ms at the most
constexpr auto runLength = std::chrono::seconds(3);

struct MirrorRun {
  double bytes = 0;
  double frames = 0;
  double changedCells = 0;  // cells that differ from the frame before, summed over the frames
  double cycles = 0;
  double seconds = 0;
};

struct MirrorFigures {
  double fullRepaintBytes = 0;
  MirrorRun fullWorld;
  MirrorRun seededDraws;
  MirrorRun emptyWorld;
};

using ScreenCells = std::array<ScreenCell, screenRows * screenColumns>;

ScreenCells cellsOf(const TextScreen& screen) {
  ScreenCells cells;
  for (int row = 1; row <= screenRows; ++row) {
    for (int column = 1; column <= screenColumns; ++column) cells[std::size_t((row - 1) * screenColumns + column - 1)] = screen.cell(row, column);
  }
  return cells;
}

double cellsChanged(const ScreenCells& before, const ScreenCells& after) {
  double changed = 0;
  for (std::size_t k = 0; k < before.size(); ++k) changed += before[k] != after[k];
  return changed;
}

// Cycles for a while with the pump attached as the program attaches it; a frame is a pump call
// that sent something to the terminal.
MirrorRun runCycles(Simulator& sim, const TerminalSession& session) {
  MirrorRun run;
  const auto pump = sim.keyboard.pump;
  ScreenCells shown = cellsOf(sim.screen);
  sim.keyboard.pump = [&](Keyboard& keyboard, Wait wait) {
    const std::uint64_t before = session.bytesWritten();
    pump(keyboard, wait);
    if (session.bytesWritten() == before) return;
    ++run.frames;
    const ScreenCells now = cellsOf(sim.screen);
    run.changedCells += cellsChanged(shown, now);
    shown = now;
  };
  const std::uint64_t bytesBefore = session.bytesWritten();
  const auto start = std::chrono::steady_clock::now();
  auto now = start;
  while (now - start < runLength) {
    runCycle(sim);
    ++run.cycles;
    now = std::chrono::steady_clock::now();
  }
  run.seconds = std::chrono::duration<double>(now - start).count();
  run.bytes = double(session.bytesWritten() - bytesBefore);
  sim.keyboard.pump = pump;
  return run;
}

void emptyTheWorld(World& world) {
  for (int position = 1; position <= positionCount; ++position) {
    world.currentGeneration.write(position, GeneRecord{});
    world.nextGeneration.write(position, GeneRecord{});
  }
}

// In the child, whose controlling terminal is the pseudo-terminal.
MirrorFigures measureInTerminal() {
  TempFolder folder;
  Simulator sim;
  makeFullWorld(sim, Storage::file, folder);
  warmUp(sim);
  TerminalSession session(sim.screen, sim.keyboard);
  MirrorFigures figures;
  // The first frame paints every cell of the steady-state screen.
  session.present();
  figures.fullRepaintBytes = double(session.bytesWritten());
  figures.fullWorld = runCycles(sim, session);
  // The same world at the pace of the program itself, whose draws are seeded from the clock.
  const RandomSource scripted = sim.world.random;
  sim.world.random = RandomSource{};
  figures.seededDraws = runCycles(sim, session);
  sim.world.random = scripted;
  emptyTheWorld(sim.world);
  figures.emptyWorld = runCycles(sim, session);
  return figures;
}

[[noreturn]] void runChild(int resultPipe) {
  int status = 1;
  try {
    ::setenv("TERM", "xterm-256color", 1);
    const MirrorFigures figures = measureInTerminal();
    status = ::write(resultPipe, &figures, sizeof figures) == ssize_t(sizeof figures) ? 0 : 1;
  } catch (const std::exception& error) {
    const std::string text = std::string("terminal benchmark: ") + error.what() + "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(resultPipe, text.data(), text.size());
  }
  ::_exit(status);
}

// The terminal side: reads everything the child sends, as a terminal emulator would, so that
// the child never waits on a full pseudo-terminal.
double drainUntilExit(int master, pid_t child, int& status) {
  double received = 0;
  char buffer[65536];
  for (;;) {
    pollfd watched{master, POLLIN, 0};
    if (::poll(&watched, 1, 50) > 0) {
      const ssize_t count = ::read(master, buffer, sizeof buffer);
      if (count > 0) received += double(count);
      if (count > 0) continue;
    }
    if (::waitpid(child, &status, WNOHANG) == child) return received;
  }
}

MirrorFigures measureOnPseudoTerminal(double& receivedBytes) {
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
    runChild(results[1]);
  }
  ::close(results[1]);
  int status = 0;
  receivedBytes = drainUntilExit(master, child, status);
  ::close(master);
  MirrorFigures figures;
  char reply[512] = {};
  const ssize_t count = ::read(results[0], reply, sizeof reply);
  ::close(results[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || count != ssize_t(sizeof figures)) {
    throw std::runtime_error(count > 0 ? std::string(reply, std::size_t(count)) : "the child failed");
  }
  std::memcpy(&figures, reply, sizeof figures);
  return figures;
}

void terminalMirror(benchmark::State& state) {
  MirrorFigures figures;
  double received = 0;
  for (auto _ : state) {
    try {
      figures = measureOnPseudoTerminal(received);
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      return;
    }
  }
  state.counters["full repaint B"] = figures.fullRepaintBytes;
  state.counters["B/frame"] = figures.fullWorld.bytes / std::max(figures.fullWorld.frames, 1.0);
  state.counters["frames/s"] = figures.fullWorld.frames / figures.fullWorld.seconds;
  state.counters["cells/frame"] = figures.fullWorld.changedCells / std::max(figures.fullWorld.frames, 1.0);
  state.counters["cycles/s"] = figures.fullWorld.cycles / figures.fullWorld.seconds;
  state.counters["seeded B/frame"] = figures.seededDraws.bytes / std::max(figures.seededDraws.frames, 1.0);
  state.counters["seeded cycles/s"] = figures.seededDraws.cycles / figures.seededDraws.seconds;
  state.counters["seeded frames/s"] = figures.seededDraws.frames / figures.seededDraws.seconds;
  state.counters["empty frames/s"] = figures.emptyWorld.frames / figures.emptyWorld.seconds;
  state.counters["empty cycles/s"] = figures.emptyWorld.cycles / figures.emptyWorld.seconds;
  state.counters["pty bytes"] = received;
  state.counters["mirror bytes"] = figures.fullRepaintBytes + figures.fullWorld.bytes + figures.seededDraws.bytes + figures.emptyWorld.bytes;
}

BENCHMARK(terminalMirror)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

bool summarise(const KeepingReporter& results) {
  const std::string key = "terminalMirror";
  const double repaint = results.counter(key, "full repaint B");
  if (repaint <= 0) return results.secondsPerIteration(key) <= 0;  // filtered out, or failed
  const double perFrame = results.counter(key, "B/frame");
  const double frameRate = results.counter(key, "frames/s");
  const double emptyFrameRate = results.counter(key, "empty frames/s");
  const double seededFrameRate = results.counter(key, "seeded frames/s");
  printHeading("terminal mirror on an 80 x 25 xterm-256color pseudo-terminal");
  printFigure("full repaint of the steady-state screen", repaint, "bytes");
  printFigure("full-world cycles", results.counter(key, "cycles/s"), "cycles/s");
  printFigure("bytes per presented frame", perFrame, "bytes");
  printFigure("frame / full repaint", perFrame / repaint, "");
  printFigure("cells changed per frame (of 2000)", results.counter(key, "cells/frame"), "cells");
  printFigure("frames presented", frameRate, "frames/s");
  printFigure("cycles with draws seeded from the clock", results.counter(key, "seeded cycles/s"), "cycles/s");
  printFigure("bytes per frame at that pace", results.counter(key, "seeded B/frame"), "bytes");
  printFigure("frame / full repaint at that pace", results.counter(key, "seeded B/frame") / repaint, "");
  printFigure("empty-world cycles", results.counter(key, "empty cycles/s"), "cycles/s");
  printFigure("frames presented with empty-world cycles", emptyFrameRate, "frames/s");
  printFigure("bytes the terminal received / bytes counted",
              results.counter(key, "pty bytes") / results.counter(key, "mirror bytes"), "");
  char what[120];
  std::snprintf(what, sizeof what, "a frame at most %.0f%% of a full repaint (%.1f%%)", 100 * repaintShareLimit,
                100 * perFrame / repaint);
  bool holds = printTarget(what, perFrame / repaint <= repaintShareLimit);
  std::snprintf(what, sizeof what, "about 60 frames a second at the most (%.1f, %.1f and %.1f)", frameRate,
                seededFrameRate, emptyFrameRate);
  const double fastest = std::max({frameRate, seededFrameRate, emptyFrameRate});
  holds = printTarget(what, fastest <= framesPerSecondLimit) && holds;
  return holds;
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) { return tavo::bench::runBenchmarks(argc, argv, tavo::bench::summarise); }
