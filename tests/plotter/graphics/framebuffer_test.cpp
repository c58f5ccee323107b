/*
 * Draws lines, boxes and text on a Framebuffer and reads single pixels back. Lines and boxes must
 * stop at the clip rectangle, whose edges belong to it, while text ignores it and is bounded by
 * the character grid alone. Text off that grid must throw a Failure.
 */
#include "plotter/graphics/framebuffer.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "shared/failures.h"
#include "tests/plotter/plottesting.h"

namespace tavo {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Gives positions without colours or drawing order, so a line drawn from either end can be
// compared with the same set.
Pixels setPixels(const Framebuffer& frame) {
  Pixels pixels;
  for (int y = 0; y < frameHeight; ++y) {
    for (int x = 0; x < frameWidth; ++x) {
      if (frame.pixel(x, y) != 0) pixels.insert({x, y});
    }
  }
  return pixels;
}

// From (0,0) to (4,2) the line passes y 0.5 at x 1 and 1.5 at x 3. Both ties go to the larger y,
// also when the line is drawn backwards.
TEST(Framebuffer, LinesIncludeBothEndsWhicheverWayTheyRun) {
  const struct {
    int x0, y0, x1, y1;
    Pixels pixels;
  } cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {5, 5, 5, 8, {{5, 5}, {5, 6}, {5, 7}, {5, 8}}},
      {2, 9, 0, 7, {{0, 7}, {1, 8}, {2, 9}}},
      {3, 3, 3, 3, {{3, 3}}},
  };
  for (const auto& c : cases) {
    Framebuffer frame;
    frame.drawLine(c.x0, c.y0, c.x1, c.y1, 9);
    EXPECT_EQ(setPixels(frame), c.pixels) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    EXPECT_EQ(frame.pixel(c.x0, c.y0), 9);
  }
}

TEST(Framebuffer, LinesAndBoxesStayInsideTheClipRectangle) {
  Framebuffer frame;
  frame.setClip({10, 50, 630, 300});
  frame.drawLine(-1'000'000'000'000, 100, 1'000'000'000'000, 100, 3);
  frame.drawLine(200, -5, 200, 10'000, 4);
  frame.drawLine(0, 0, 9, 400, 5);  // wholly left of the rectangle
  // The corners come in reverse order and reach past the clip rectangle, which leaves x 600 to 630
  // and y 290 to 300.
  frame.fillBox(640, 310, 600, 290, 6);
  for (int x = 0; x < frameWidth; ++x) {
    // The vertical line was drawn later, so it wins where the two cross at x 200.
    EXPECT_EQ(frame.pixel(x, 100), x < 10 || x > 630 ? 0 : x == 200 ? 4 : 3) << "x " << x;
  }
  EXPECT_EQ(frame.pixel(200, 49), 0);
  EXPECT_EQ(frame.pixel(200, 50), 4);
  EXPECT_EQ(frame.pixel(200, 300), 4);
  EXPECT_EQ(frame.pixel(200, 301), 0);
  EXPECT_EQ(frame.pixel(600, 290), 6);
  EXPECT_EQ(frame.pixel(630, 300), 6);
  EXPECT_EQ(frame.pixel(631, 300), 0);
  EXPECT_EQ(frame.pixel(630, 301), 0);
  EXPECT_EQ(frame.pixel(599, 295), 0);
  for (int y = 0; y < frameHeight; ++y) EXPECT_EQ(frame.pixel(5, y), 0) << "y " << y;
}

TEST(Framebuffer, TextFillsWholeCellsAndIsNotClipped) {
  const Font font = testing::codeFont();
  Framebuffer frame;
  frame.setClip({10, 50, 630, 300});
  frame.drawText(3, 79, "ABC", 14, 1, font);  // the C falls off the row
  EXPECT_EQ(testing::rowText(frame, font, 3), std::string(78, '~') + "AB");
  // Row 3 covers y 28 to 41; the A's cell is x 624 to 631. Row 1 of its glyph holds 0x41.
  const int a = static_cast<unsigned char>('A');
  // 0x41 has bits 0x40 and 0x01 set, so only x 625 and 631 take the text colour and the rest of
  // the row takes the background.
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(frame.pixel(624 + x, 29), (a & (0x80 >> x)) != 0 ? 14 : 1) << "x " << x;
    EXPECT_EQ(frame.pixel(624 + x, 28), 1) << "x " << x;
  }
  EXPECT_EQ(frame.pixel(639, 41), 14);  // the B's frame, outside the clip rectangle
  EXPECT_EQ(frame.pixel(639, 42), 0);
}

TEST(Framebuffer, TextOffTheGridIsIllegalFunctionCall) {
  const Font font = testing::codeFont();
  // Rows and columns count from 1; each pair has one of the two just outside the grid.
  for (const auto& [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    Framebuffer frame;
    try {
      frame.drawText(row, column, "x", 15, 0, font);
      ADD_FAILURE() << row << "," << column << " accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), failure::illegalFunctionCall);
    }
  }
}

}  // namespace
}  // namespace tavo
