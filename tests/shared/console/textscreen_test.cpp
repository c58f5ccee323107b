/*
 * Drives an in-memory screen of 25 rows and 80 columns and reads back its characters, colours and
 * cursor. Nearly every test builds its own screen, moves the cursor, sets colours, writes, and
 * then compares whole rows. Rows and columns count from 1. Much of the checking concerns the last
 * cell, where the scroll is put off until something more is written.
 */
#include "shared/console/textscreen.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/failures.h"
#include "tests/support/failurecode.h"

namespace tavo {
namespace {

using testing::failureCodeOf;

// One pair of numbers is tried both as row and column and as foreground and background, with a
// separate expected code for each use; 0 means that no failure is thrown.
struct PlaceCase {
  const char* name;
  int first;
  int second;
  int locateCode;
  int coloursCode;
};

TEST(TextScreen, PlacesAndColoursOutOfRangeAreIllegal) {
  const PlaceCase cases[] = {
      {"corner 1,1 / colours 0,0", 1, 1, 0, 0},
      {"15,15", 15, 15, 0, 0},
      {"25,80", 25, 80, 0, failure::illegalFunctionCall},
      {"0,1", 0, 1, failure::illegalFunctionCall, 0},
      {"1,0", 1, 0, failure::illegalFunctionCall, 0},
      {"26,1", 26, 1, failure::illegalFunctionCall, failure::illegalFunctionCall},
      {"1,81", 1, 81, failure::illegalFunctionCall, failure::illegalFunctionCall},
      {"-1,16", -1, 16, failure::illegalFunctionCall, failure::illegalFunctionCall},
  };
  for (const PlaceCase& c : cases) {
    TextScreen screen;
    // Known values to fall back on: a rejected call must leave 3,4 and 2,1 as they were, so a
    // partial update before the range check would show.
    screen.locate(3, 4);
    screen.setColours(2, 1);
    EXPECT_EQ(failureCodeOf([&] { screen.locate(c.first, c.second); }), c.locateCode) << c.name;
    EXPECT_EQ(failureCodeOf([&] { screen.setColours(c.first, c.second); }), c.coloursCode)
        << c.name;
    // Only rejected calls are checked here. For 25,80 the cursor does move, but the colours must
    // still be 2 and 1.
    if (c.locateCode != 0) {
      EXPECT_EQ(screen.row(), 3) << c.name;
      EXPECT_EQ(screen.column(), 4) << c.name;
    }
    if (c.coloursCode != 0) {
      EXPECT_EQ(screen.foreground(), 2) << c.name;
      EXPECT_EQ(screen.background(), 1) << c.name;
    }
  }
}

TEST(TextScreen, WritesInTheCurrentColoursAndWrapsAtColumn80) {
  TextScreen screen;
  // From column 78, a, b and c fill columns 78 to 80; d wraps to row 3, column 1, and leaves the
  // cursor on column 2.
  screen.locate(2, 78);
  screen.setColours(14, 1);
  screen.write("abcd");
  EXPECT_EQ(screen.trimmedRow(2), std::string(77, ' ') + "abc");
  EXPECT_EQ(screen.trimmedRow(3), "d");
  // Colour rows hold one hexadecimal digit for each cell, so 14 reads as e. Cells not yet written
  // show the starting colours, 7 on 0.
  EXPECT_EQ(screen.foregroundRow(2), std::string(77, '7') + "eee");
  EXPECT_EQ(screen.backgroundRow(3), "1" + std::string(79, '0'));
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 2);
}

TEST(TextScreen, TheWholeMapFillsRowsOneToTwentyThreeWithoutScrolling) {
  TextScreen screen;
  std::string map;
  // 1840 characters are 23 rows of 80, and position / 80 runs from 0 to 22, which gives each row
  // its own letter from A to W.
  for (int position = 0; position < 1840; ++position) map += static_cast<char>('A' + position / 80);
  screen.write(map);
  EXPECT_EQ(screen.trimmedRow(1), std::string(80, 'A'));
  EXPECT_EQ(screen.trimmedRow(23), std::string(80, 'W'));
  EXPECT_EQ(screen.trimmedRow(24), "");
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
}

TEST(TextScreen, TheBottomRowScrollsInTheCurrentColours) {
  struct Case {
    const char* name;
    bool byLineEnd;
  };
  // Both ways of leaving the full last cell must scroll by one row: one more character, or a line
  // end.
  for (const Case c : {Case{"character after 25,80", false}, Case{"line end on row 25", true}}) {
    TextScreen screen;
    screen.write("top");
    screen.locate(2, 1);
    screen.write("second");
    screen.locate(25, 80);
    screen.setColours(0, 3);
    // Filling 25,80 leaves the cursor on column 80 with a wrap pending. Scrolling at once would
    // lose row 1 although nothing needs the new row yet.
    screen.write('y');
    EXPECT_EQ(screen.trimmedRow(1), "top") << c.name << ": the last cell alone scrolls nothing";
    EXPECT_EQ(screen.row(), 25) << c.name;
    EXPECT_EQ(screen.column(), 80) << c.name;
    if (c.byLineEnd) {
      screen.lineEnd();
    } else {
      screen.write('z');
    }
    EXPECT_EQ(screen.trimmedRow(1), "second") << c.name;
    // The y was written on row 25 and stands on row 24 after the scroll, still in column 80.
    EXPECT_EQ(screen.trimmedRow(24), std::string(79, ' ') + "y") << c.name;
    EXPECT_EQ(screen.trimmedRow(25), c.byLineEnd ? "" : "z") << c.name;
    // The whole new row takes the current background 3, including cells that no character was
    // written to.
    EXPECT_EQ(screen.backgroundRow(25), std::string(80, '3')) << c.name;
    EXPECT_EQ(screen.row(), 25) << c.name;
    // The z takes column 1 and moves the cursor to 2; a line end writes nothing and stays on 1.
    EXPECT_EQ(screen.column(), c.byLineEnd ? 1 : 2) << c.name;
  }
}

TEST(TextScreen, AFullBottomRowWrittenFromColumnOneScrollsNothing) {
  TextScreen screen;
  screen.write("top");
  screen.locate(25, 1);
  screen.write(std::string(80, '-'));
  EXPECT_EQ(screen.trimmedRow(1), "top");
  EXPECT_EQ(screen.rowText(25), std::string(80, '-'));
  // With the wrap still pending, x would scroll the screen first. The locate drops it, so x simply
  // replaces the t of "top".
  screen.locate(1, 1);
  screen.write('x');
  EXPECT_EQ(screen.trimmedRow(1), "xop") << "a locate ends the pending wrap";
}

TEST(TextScreen, LineEndAboveTheBottomMovesDownWithoutScrolling) {
  TextScreen screen;
  screen.write("keep");
  screen.locate(24, 40);
  screen.lineEnd();
  EXPECT_EQ(screen.trimmedRow(1), "keep");
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.column(), 1);
}

TEST(TextScreen, ClearFillsWithBlanksInTheCurrentColoursAndHomes) {
  TextScreen screen;
  screen.write("text");
  // The cursor starts in the last cell and the colours differ from the initial ones, so that both
  // the move home and the coloured fill can be seen.
  screen.locate(25, 80);
  screen.setColours(15, 4);
  screen.clear();
  for (int row = 1; row <= screenRows; ++row) {
    EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(screen.foregroundRow(row), std::string(80, 'f')) << "row " << row;
    EXPECT_EQ(screen.backgroundRow(row), std::string(80, '4')) << "row " << row;
  }
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
}

TEST(TextScreen, PutLeavesTheCursorAndNeverScrolls) {
  TextScreen screen;
  screen.write("top");
  screen.locate(5, 6);
  // The last cell is the hard case: put must neither scroll nor leave the cursor there.
  screen.put(25, 80, 'x');
  EXPECT_EQ(screen.trimmedRow(1), "top");
  EXPECT_EQ(screen.trimmedRow(25), std::string(79, ' ') + "x");
  EXPECT_EQ(screen.row(), 5);
  EXPECT_EQ(screen.column(), 6);
}

TEST(TextScreen, EveryVisibleChangeCounts) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(TextScreen&);
  };
  const Case cases[] = {
      {"write", [](TextScreen& s) { s.write('a'); }},
      {"locate", [](TextScreen& s) { s.locate(2, 2); }},
      {"lineEnd", [](TextScreen& s) { s.lineEnd(); }},
      {"clear", [](TextScreen& s) { s.clear(); }},
      {"put", [](TextScreen& s) { s.put(3, 3, 'b'); }},
      {"cursor shown", [](TextScreen& s) { s.setCursorVisible(true); }},
  };
  for (const Case& c : cases) {
    TextScreen screen;
    // Each case gets a fresh screen and only has to raise the count; by how much is left open.
    const std::uint64_t before = screen.changeCount();
    c.change(screen);
    EXPECT_GT(screen.changeCount(), before) << c.name;
  }
}

TEST(TextScreen, KeepsTheBytesOfTheUpperHalfAndControlCodes) {
  TextScreen screen;
  // The explicit length 5 matters: the text holds a NUL, and without the length the string would
  // end after three bytes.
  screen.write(std::string("\x9B\x86\x01\x00\xFF", 5));
  EXPECT_EQ(screen.rowText(1).substr(0, 5), std::string("\x9B\x86\x01\x00\xFF", 5));
  EXPECT_EQ(screen.cell(1, 4).character, 0);
}

}  // namespace
}  // namespace tavo
