#pragma once
// When a running program's picture goes to the terminal, and which of its cells. Every frame is
// one whole picture: the program offers the screen where it is one (after a cycle's map draw),
// and the offer is taken or skipped whole, never sent in parts.

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "shared/console/textscreen.h"

namespace tavo {

using ScreenCells = std::array<ScreenCell, screenRows * screenColumns>;

// At most about 60 frames a second.
inline constexpr std::chrono::milliseconds frameInterval{16};

enum class FrameChoice { send, tooSoon, terminalBusy, unchanged };

struct FrameOffer {
  std::chrono::steady_clock::duration sinceLastFrame{};
  bool terminalBusy = false;  // the last frame has not all left for the terminal yet
  bool changed = false;       // the screen (or its bell) changed since the last frame taken
};

// A frame is skipped while the terminal still drains the last one: the program goes on and the
// next offer is the newest picture. Nothing queues.
FrameChoice chooseFrame(const FrameOffer& offer);

enum class Repaint { changedCells, everything };

// The cells of `picture` to send to a terminal that shows `shown`, by index, row by row.
std::vector<std::uint16_t> cellsToSend(const ScreenCells& picture, const ScreenCells& shown,
                                       Repaint repaint);

}  // namespace tavo
