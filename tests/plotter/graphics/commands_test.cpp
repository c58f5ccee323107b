/*
 * Checks drawCommands by running command strings on a fresh frame and pen, then comparing the lit
 * pixels and where the pen ends. The frame is read back as a list of dots, so a stray pixel fails
 * a case as surely as a lacking one. Further tests cover strings that must throw and lines that
 * cross the clip rectangle.
 */
#include "plotter/graphics/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotter/graphics/framebuffer.h"
#include "shared/failures.h"

namespace tavo {
namespace {

struct Dot {
  int x = 0;
  int y = 0;
  int colour = 0;
  bool operator==(const Dot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Dot& dot) {
  return out << "(" << dot.x << "," << dot.y << " c" << dot.colour << ")";
}

// The scan goes row by row, so expected dots must be listed by y and then x, not in drawing order:
// "left and up" draws row 10 first, yet its list opens with (8,9).
std::vector<Dot> dotsOf(const Framebuffer& frame) {
  std::vector<Dot> dots;
  for (int y = 0; y < frameHeight; ++y) {
    for (int x = 0; x < frameWidth; ++x) {
      if (frame.pixel(x, y) != 0) dots.push_back({x, y, frame.pixel(x, y)});
    }
  }
  return dots;
}

TEST(DrawCommands, DrawWhatTheStringsSay) {
  const struct {
    const char* name;
    std::vector<const char*> strings;
    std::vector<Dot> dots;
    std::int64_t penX;
    std::int64_t penY;
  } cases[] = {
      {"blank move, right",
       {"c4 bm 10, 20 r3"},
       {{10, 20, 4}, {11, 20, 4}, {12, 20, 4}, {13, 20, 4}},
       13,
       20},
      {"down", {"c2bm5,5d2"}, {{5, 5, 2}, {5, 6, 2}, {5, 7, 2}}, 5, 7},
      {"drawn move", {"c1 bm 3,3 m 5,3"}, {{3, 3, 1}, {4, 3, 1}, {5, 3, 1}}, 5, 3},
      {"move only", {"c9 bm 1, 1"}, {}, 1, 1},
      {"capitals", {"C3 BM 2,2 R1"}, {{2, 2, 3}, {3, 2, 3}}, 3, 2},
      {"left and up",
       {"c5 bm 10,10 r-2 d-1"},
       {{8, 9, 5}, {8, 10, 5}, {9, 10, 5}, {10, 10, 5}},
       8,
       9},
      {"colour and point persist", {"c6 bm 7,8", "r1"}, {{7, 8, 6}, {8, 8, 6}}, 8, 8},
      {"b covers one move", {"c7 br2 r1"}, {{322, 175, 7}, {323, 175, 7}}, 323, 175},
      {"b survives a colour", {"b c8 m 0,0"}, {}, 0, 0},
      {"zero-length line", {"c10 bm 4,4 r0"}, {{4, 4, 10}}, 4, 4},
      {"signed blanks", {"c11 bm 3, 4 bm- 1, 4 m + 1 , 4"}, {{0, 4, 11}, {1, 4, 11}}, 1, 4},
      {"far away",
       {"c12 bm 99999999999999999999999,5 r1 bm 0,5 m 9999999999,5"},
       [] {
         // The last line alone accounts for this row: it runs from x 0 to 9999999999 and is cut at
         // the frame's edge, while the pen keeps the full x, which needs more than 32 bits.
         std::vector<Dot> row;
         for (int x = 0; x < frameWidth; ++x) row.push_back({x, 5, 12});
         return row;
       }(),
       9999999999,
       5},
  };
  for (const auto& c : cases) {
    Framebuffer frame;
    // A fresh pen stands at 320,175, which is why br2 puts the first dot of "b covers one move" at
    // x 322.
    Pen pen;
    for (const char* commands : c.strings) drawCommands(frame, pen, commands);
    EXPECT_EQ(dotsOf(frame), c.dots) << c.name;
    EXPECT_EQ(pen.x, c.penX) << c.name;
    EXPECT_EQ(pen.y, c.penY) << c.name;
  }
}

TEST(DrawCommands, MalformedStringsAreIllegalFunctionCalls) {
  for (const char* commands :
       {"x", "c", "c16", "c-1", "m 1", "m 1,", "m,1", "bm", "r", "d-", "r1.5", "c1;"}) {
    Framebuffer frame;
    Pen pen;
    try {
      drawCommands(frame, pen, commands);
      ADD_FAILURE() << '"' << commands << "\" accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), failure::illegalFunctionCall) << commands;
    }
  }
}

TEST(DrawCommands, LinesAreCutToTheClipRectangleButThePenMovesOn) {
  Framebuffer frame;
  frame.setClip({10, 50, 630, 300});
  Pen pen;
  drawCommands(frame, pen, "c15 bm 5, 60 r 10 bm 20, 40 d 12 bm 629, 301 r3");
  std::vector<Dot> expected;
  for (int x = 10; x <= 15; ++x) expected.push_back({x, 60, 15});
  // Rows 50 to 52 are scanned before row 60, so these dots go in front.
  expected.insert(expected.begin(), {{20, 50, 15}, {20, 51, 15}, {20, 52, 15}});
  EXPECT_EQ(dotsOf(frame), expected);
  EXPECT_EQ(pen.x, 632);
  EXPECT_EQ(pen.y, 301);
}

}  // namespace
}  // namespace tavo
