/*
 * Compares the PC colours 0 to 15 with the numbers chosen for terminals of several palette sizes.
 * The first test walks a table of exact results; the second sweeps all sixteen colours over four
 * sizes and both layers and asks only that the number lies inside the palette.
 */
#include "shared/console/terminalcolour.h"

#include <gtest/gtest.h>

#include <string>

namespace tavo {
namespace {

struct ColourCase {
  int pc;
  ColourLayer layer;
  int available;
  int number;
  bool bold;
};

std::string nameOf(const ColourCase& c) {
  return "PC " + std::to_string(c.pc) + (c.layer == ColourLayer::foreground ? " fore" : " back") +
         " on " + std::to_string(c.available) + " colours";
}

TEST(TerminalColour, MapsPcColoursToWhatTheTerminalHas) {
  constexpr auto fore = ColourLayer::foreground;
  constexpr auto back = ColourLayer::background;
  // On 8 colours the red and blue bits trade places: 1 gives 4 and 4 gives 1. Bright 14 (8 + 6) in
  // the foreground becomes 3 with bold, while bright 9 in the background loses its brightness. On
  // 16 it becomes 8 + 4 = 12. Below 8 colours the expected number is -1.
  const ColourCase cases[] = {
      {0, fore, 8, 0, false},      {1, back, 8, 4, false},     {4, fore, 8, 1, false},
      {6, back, 8, 3, false},      {7, fore, 8, 7, false},     {14, fore, 8, 3, true},
      {9, back, 8, 4, false},      {15, back, 8, 7, false},    {1, fore, 16, 4, false},
      {6, fore, 16, 3, false},     {9, back, 16, 12, false},   {14, fore, 16, 11, false},
      {8, back, 16, 8, false},     {0, fore, 256, 16, false},  {1, back, 256, 19, false},
      {4, fore, 256, 124, false},  {6, back, 256, 130, false}, {14, fore, 256, 227, false},
      {15, back, 256, 231, false}, {7, fore, 256, 248, false}, {8, fore, 256, 240, false},
      {12, fore, 88, 9, false},    {3, fore, 2, -1, false},    {10, fore, 0, -1, false},
  };
  for (const ColourCase& c : cases) {
    const TerminalColour colour = terminalColourOf(c.pc, c.layer, c.available);
    EXPECT_EQ(colour.number, c.number) << nameOf(c);
    EXPECT_EQ(colour.bold, c.bold) << nameOf(c);
  }
}

TEST(TerminalColour, NeverNamesAColourTheTerminalLacks) {
  // Starts at 8, because the smaller sizes in the table above give -1 and would fail the lower
  // bound.
  for (const int available : {8, 16, 88, 256}) {
    for (int pc = 0; pc < 16; ++pc) {
      for (const ColourLayer layer : {ColourLayer::foreground, ColourLayer::background}) {
        const int number = terminalColourOf(pc, layer, available).number;
        EXPECT_GE(number, 0) << pc << " on " << available;
        EXPECT_LT(number, available) << pc << " on " << available;
      }
    }
  }
}

}  // namespace
}  // namespace tavo
