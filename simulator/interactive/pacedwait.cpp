#include "simulator/interactive/pacedwait.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "simulator/interactive/statusrows.h"

namespace tavo {

namespace {

using Clock = std::chrono::steady_clock;

// At the default pace the field is left alone unless it shows an earlier pace, so that the
// rows look exactly as they always did.
void showPace(Simulator& sim, const std::string& text) {
  if (text.empty() && !sim.paceShown) return;
  sim.paceShown = !text.empty();
  writePaceField(sim.screen, text);
}

}  // namespace

void writePace(Simulator& sim) { showPace(sim, paceText(sim.pace)); }

void blankPace(Simulator& sim) { showPace(sim, ""); }

void endOfCycleFrame(Simulator& sim) {
  sim.screen.frames.presentFrame();
  // The beat is taken from the end of the last wait, so the cycle's own time counts within its
  // interval. The pace is read anew while waiting: + and - take effect at once. The picture is
  // offered again every few hundredths of a second of a long wait: a new pace text shows at
  // once, and a picture the terminal was too busy to take is not left out for a whole beat.
  constexpr auto reofferEvery = std::chrono::milliseconds(50);
  for (;;) {
    const auto now = Clock::now();
    if (sim.pace.cyclesPerSecond == 0 || sim.menuRequested) break;
    const auto due =
        sim.lastBeat + std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                           sim.pace.cyclesPerSecond;
    if (now >= due) break;
    sim.keyboard.waitUntil(std::min(due, now + reofferEvery));
    sim.screen.frames.presentFrame();
  }
  sim.lastBeat = Clock::now();
}

void takePaceKeys(Simulator& sim) {
  sim.keyboard.interceptKey = [&sim](Key key) {
    if (key == Key::of('+')) {
      sim.pace = fasterPace(sim.pace);
    } else if (key == Key::of('-')) {
      sim.pace = slowerPace(sim.pace);
    } else {
      return false;
    }
    writePace(sim);
    return true;
  };
}

void releasePaceKeys(Simulator& sim) { sim.keyboard.interceptKey = nullptr; }

}  // namespace tavo
