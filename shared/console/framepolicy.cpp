/*
 * Decides from the caller's values alone, keeping no state, whether a picture is sent now and
 * which of its cells the terminal needs.
 */
#include "shared/console/framepolicy.h"

namespace tavo {

FrameChoice chooseFrame(const FrameOffer& offer) {
  if (!offer.changed) return FrameChoice::unchanged;
  // Exactly 16 ms is no longer too soon.
  if (offer.sinceLastFrame < frameInterval) return FrameChoice::tooSoon;
  if (offer.terminalBusy) return FrameChoice::terminalBusy;
  return FrameChoice::send;
}

std::vector<std::uint16_t> cellsToSend(const ScreenCells& picture, const ScreenCells& shown,
                                       Repaint repaint) {
  std::vector<std::uint16_t> cells;
  for (std::size_t index = 0; index < picture.size(); ++index) {
    if (repaint == Repaint::everything || picture[index] != shown[index])
      cells.push_back(std::uint16_t(index));
  }
  return cells;
}

}  // namespace tavo
