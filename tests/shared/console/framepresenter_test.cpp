/*
 * Checks that each presentFrame call runs the pump once, and that calling it before a pump is set
 * is harmless.
 */
#include "shared/console/framepresenter.h"

#include <gtest/gtest.h>

#include "shared/console/textscreen.h"

namespace tavo {
namespace {

TEST(FramePresenter, FramesGoToThePumpAndCostNothingWithout) {
  TextScreen screen;
  screen.frames.presentFrame();  // no pump: nothing happens

  int frames = 0;
  screen.frames.pump = [&] { ++frames; };
  screen.frames.presentFrame();
  screen.frames.presentFrame();
  EXPECT_EQ(frames, 2);
}

}  // namespace
}  // namespace tavo
