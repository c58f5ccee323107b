/*
 * Sends the cells that differ from the terminal and updates the shown copy at once, so the next
 * scan skips what is unchanged; the budgeted part resumes where its budget ran out.
 */
#include "shared/console/framescan.h"

namespace tavo {

namespace {

bool sendIfChanged(const ScreenCells& model, ScreenCells& shown, std::size_t index, bool everything,
                   const std::function<void(std::size_t index)>& send) {
  if (!everything && model[index] == shown[index]) return false;
  send(index);
  shown[index] = model[index];
  return true;
}

}  // namespace

bool scanFrame(const ScreenCells& model, ScreenCells& shown, FrameScan& scan, std::size_t budgetedCells,
               int budget, bool everything, const std::function<void(std::size_t index)>& send) {
  std::size_t scanned = 0;
  for (; scanned < budgetedCells && budget > 0; ++scanned) {
    const std::size_t index = (scan.start + scanned) % budgetedCells;
    if (sendIfChanged(model, shown, index, everything, send)) --budget;
  }
  // With 1840 cells, a start of 1800 and 100 scanned, the next scan begins at 60; zero cells would
  // mean a modulo by zero.
  scan.start = budgetedCells == 0 ? 0 : (scan.start + scanned) % budgetedCells;
  for (std::size_t index = budgetedCells; index < model.size(); ++index) {
    sendIfChanged(model, shown, index, everything, send);
  }
  return scanned == budgetedCells;
}

}  // namespace tavo
