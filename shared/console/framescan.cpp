#include "shared/console/framescan.h"

namespace tavo {

bool scanFrame(const ScreenCells& model, ScreenCells& shown, FrameScan& scan, int budget,
               bool everything, const std::function<void(std::size_t index)>& send) {
  const std::size_t cellCount = model.size();
  std::size_t scanned = 0;
  for (; scanned < cellCount && budget > 0; ++scanned) {
    const std::size_t index = (scan.start + scanned) % cellCount;
    if (!everything && model[index] == shown[index]) continue;
    send(index);
    shown[index] = model[index];
    --budget;
  }
  scan.start = (scan.start + scanned) % cellCount;
  return scanned == cellCount;
}

}  // namespace tavo
