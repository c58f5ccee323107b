#pragma once
// Where a program says its screen is one whole picture (after each cycle's map draw), apart
// from the keys it reads. The terminal mirror attaches the pump: it sends the picture when a
// frame is due and the last one has left; otherwise the call costs little and the picture is
// skipped. The program never waits for the terminal here.

#include <functional>

namespace tavo {

class FramePresenter {
 public:
  // Offers the screen as one frame. Empty in tests.
  std::function<void()> pump;

  void presentFrame() const {
    if (pump) pump();
  }
};

}  // namespace tavo
