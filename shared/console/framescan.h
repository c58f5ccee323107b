#pragma once
// Which cells a frame sends to the terminal: those that differ from what the terminal shows.
// The first `budgetedCells` cells (the map) are found by a scan that goes round them and, when a
// frame may send only so many cells, goes on in the next frame where it stopped, so every part
// of the map is brought up to date in turn. The cells after them (the text rows below the map)
// are sent whole in every frame, so a line of text never shows half old and half new.

#include <array>
#include <cstddef>
#include <functional>

#include "shared/console/textscreen.h"

namespace tavo {

using ScreenCells = std::array<ScreenCell, screenRows * screenColumns>;

struct FrameScan {
  std::size_t start = 0;  // the cell index where the next scan begins
};

// Calls send(index) for each cell of `model` that differs from `shown` (every cell when
// `everything`), at most `budget` of the first `budgetedCells`, and records them as shown.
// True when the scan went round all of them, so that `shown` equals `model`.
bool scanFrame(const ScreenCells& model, ScreenCells& shown, FrameScan& scan, std::size_t budgetedCells,
               int budget, bool everything, const std::function<void(std::size_t index)>& send);

}  // namespace tavo
