/*
 * Checks the two decisions behind a frame: chooseFrame says whether to send one now, and
 * cellsToSend says which cells go into it.
 */
#include "shared/console/framepolicy.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using std::chrono::milliseconds;

// The offer's values are, in order, the time since the last frame, whether the terminal is still
// draining, and whether the picture changed. 16 ms is due and 15 ms is not; an unchanged picture
// is reported as such even when the terminal is busy and the time too short.
struct FrameCase {
  const char* name;
  FrameOffer offer;
  FrameChoice choice;
};

TEST(FramePolicy, SendsAWholePictureOnlyWhenDueAndTheTerminalHasTakenTheLast) {
  const FrameCase cases[] = {
      {"due, terminal idle", {milliseconds(16), false, true}, FrameChoice::send},
      {"long after", {milliseconds(5000), false, true}, FrameChoice::send},
      {"too soon after the last", {milliseconds(15), false, true}, FrameChoice::tooSoon},
      {"terminal still draining", {milliseconds(40), true, true}, FrameChoice::terminalBusy},
      {"nothing changed", {milliseconds(40), false, false}, FrameChoice::unchanged},
      {"nothing changed, busy and soon", {milliseconds(1), true, false}, FrameChoice::unchanged},
  };
  for (const FrameCase& c : cases) EXPECT_EQ(chooseFrame(c.offer), c.choice) << c.name;
}

TEST(FramePolicy, SendsTheChangedCellsOrAllOfThem) {
  ScreenCells shown{};
  ScreenCells picture{};
  picture[0].character = 'a';
  picture[81].foreground = 4;  // a colour alone is a change
  picture[1999].character = 'z';
  EXPECT_EQ(cellsToSend(picture, shown, Repaint::changedCells),
            (std::vector<std::uint16_t>{0, 81, 1999}));
  // Identical pictures give no cells unless a full repaint is asked for.
  EXPECT_TRUE(cellsToSend(picture, picture, Repaint::changedCells).empty());
  EXPECT_EQ(cellsToSend(picture, picture, Repaint::everything).size(), picture.size());
}

}  // namespace
}  // namespace tavo
