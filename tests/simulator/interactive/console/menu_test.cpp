/*
 * Drives the console with scripted keys and then compares the text screen, the cursor and the
 * simulated world. moveCursor is checked alone from a table; the other cases share the fixture's
 * sim, whose screen, keyboard and console state carry over from one call to the next within a
 * case. The keys given to typeInConsole leave the console open so that its menu can be read, while
 * a runConsole script ends with the key that closes it. Rows and columns count from 1, and a map
 * position is (row - 1) * 80 + column.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "simulator/interactive/cycle.h"
#include "simulator/interactive/pacedwait.h"
#include "tests/simulator/interactive/console/consoletest.h"

namespace tavo::testing {
namespace {

// Joins text, foreground and background of each row, so that a change of colour alone also makes
// two dumps differ.
std::string screenDump(const TextScreen& screen) {
  std::string dump;
  for (int r = 1; r <= screenRows; ++r) {
    dump += screen.rowText(r) + screen.foregroundRow(r) + screen.backgroundRow(r) + "\n";
  }
  return dump;
}

// This line is 70 columns wide and the lower one 69; the offsets 70 and 69 in the checks below
// come from these lengths.
const std::string topMenu =
    "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";
const std::string fullBottomMenu =
    "L - Lagre status H - Hent status S - Statistikk  F - Fortsett sekvens";

TEST(MoveCursor, FollowsTheCursorTable) {
  struct Case {
    const char* name;
    CursorPlace from;
    Key key;
    CursorPlace to;
  };
  // Left and right treat the map as one long line broken at column 80, while up and down keep the
  // column. Movement stops at row 23 because rows 24 and 25 belong to the menu. The last entry
  // matters because an arrow key and a letter can share a code, so the kind of key must be
  // compared as well.
  const Case cases[] = {
      {"up inside the map", {5, 7}, keys::up, {4, 7}},
      {"up on row 1", {1, 7}, keys::up, {1, 7}},
      {"down inside the map", {22, 3}, keys::down, {23, 3}},
      {"down on row 23", {23, 3}, keys::down, {23, 3}},
      {"left inside a row", {5, 2}, keys::left, {5, 1}},
      {"left wraps to the row above", {5, 1}, keys::left, {4, 80}},
      {"left at row 1, column 1", {1, 1}, keys::left, {1, 1}},
      {"left at row 1, column 80", {1, 80}, keys::left, {1, 79}},
      {"right inside a row", {4, 79}, keys::right, {4, 80}},
      {"right wraps to the row below", {4, 80}, keys::right, {5, 1}},
      {"right at row 23, column 80", {23, 80}, keys::right, {23, 80}},
      {"right at row 23, column 1", {23, 1}, keys::right, {23, 2}},
      {"a key that is no cursor key", {9, 9}, keys::home, {9, 9}},
      {"the letter H (scan code of up)", {9, 9}, Key::of('H'), {9, 9}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moveCursor(c.from, c.key), c.to) << c.name;
  }
}

using MenuTest = ConsoleTest;

TEST_F(MenuTest, FirstOpeningShowsBothMenuLinesAndPutsTheCursorAtTheTopLeft) {
  sim.screen.locate(24, 1);
  // A status line longer than the menu line keeps its tail in columns 71 to 80.
  sim.screen.write(std::string(70, 'x') + "Arter: 321");
  typeInConsole({});
  EXPECT_EQ(fullRow(24), topMenu + "Arter: 321");
  EXPECT_EQ(row(25), fullBottomMenu);
  EXPECT_EQ(sim.screen.foregroundRow(24).substr(0, 70), std::string(70, 'f'));
  EXPECT_EQ(sim.screen.backgroundRow(25).substr(0, 69), std::string(69, '0'));
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
  EXPECT_EQ(sim.console.cursorPosition(), 1);
}

TEST_F(MenuTest, WrapsAcrossRowEndsAreOneStepAndMoveThePosition) {
  sim.console.cursorRow = 5;
  sim.console.cursorColumn = 1;
  typeInConsole({keys::left});
  EXPECT_EQ(cursor(), std::make_pair(4, 80));
  // Row 4, column 80 is 3 * 80 + 80 = 320; the step back to row 5, column 1 gives 4 * 80 + 1 =
  // 321.
  EXPECT_EQ(sim.console.cursorPosition(), 320);
  typeInConsole({keys::right});
  EXPECT_EQ(cursor(), std::make_pair(5, 1));
  EXPECT_EQ(sim.console.cursorPosition(), 321);
}

TEST_F(MenuTest, TheCursorComesBackWhereItWasAfterLeaving) {
  runConsole({keys::down, keys::down, keys::right, std::string("F")});
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "");
  EXPECT_TRUE(sim.keyboard.spaceRaisesF1);
  // Moves the screen's cursor away, so that the place found after reopening must come from the
  // console state: row 3, column 2, which is 2 * 80 + 2 = 162.
  sim.screen.locate(25, 1);
  typeInConsole({});
  EXPECT_EQ(cursor(), std::make_pair(3, 2));
  EXPECT_EQ(sim.console.cursorPosition(), 162);
}

TEST_F(MenuTest, MovesAgainstTheEdgesChangeNothing) {
  typeInConsole({keys::up, keys::left});
  EXPECT_EQ(sim.console.cursorPosition(), 1);
  sim.console.cursorRow = 23;
  sim.console.cursorColumn = 80;
  typeInConsole({keys::down, keys::right});
  EXPECT_EQ(cursor(), std::make_pair(23, 80));
  EXPECT_EQ(sim.console.cursorPosition(), 1840);
}

TEST_F(MenuTest, LettersSelectTheirCommandInEitherCase) {
  // The 30 overwrites the 25, so this check proves the capital M; the separate run with m7 proves
  // the small letter.
  typeInConsole({std::string("m25") + enter, std::string("M") + "30" + enter});
  EXPECT_EQ(sim.world.mutationFrequency, 30);
  typeInConsole({std::string("m7") + enter});
  EXPECT_EQ(sim.world.mutationFrequency, 7);
}

TEST_F(MenuTest, OtherKeysRunNoCommand) {
  // Starts from column 2, so that a Home key that moved the cursor would show.
  typeInConsole({keys::right});
  const std::string before = screenDump(sim.screen);
  const ConsoleState state = sim.console;
  // F1 without a handler attached is dropped by the keyboard, like any key it does not know.
  typeInConsole({std::string("x"), Key::of(enter), Key::of(keys::tab), keys::f2, keys::f1,
                 keys::home, std::string(" ?")});
  EXPECT_EQ(screenDump(sim.screen), before);
  EXPECT_EQ(sim.console.cursorPosition(), state.cursorPosition());
  EXPECT_EQ(sim.world.mutationFrequency, 10);
}

TEST_F(MenuTest, F1InTheConsoleSoundsAtOnceAndAsksForTheConsoleAfterTheNextCycle) {
  sim.keyboard.onF1 = [this] { onF1Pressed(sim); };
  // Set beforehand, so that the clearing done by the opening can be seen.
  sim.menuRequested = true;
  // While the console is open the space bar is an ordinary key, and raises nothing.
  script({std::string(" ")});
  typeInConsole({});
  EXPECT_FALSE(sim.menuRequested) << "opening the console clears the request";
  EXPECT_FALSE(sim.keyboard.spaceRaisesF1);
  EXPECT_EQ(sim.screen.bellCount(), 0u);
  // The request is cleared on opening and set by F1 afterwards, so it must outlive the F that
  // closes the console.
  runConsole({keys::f1, std::string("f")});
  EXPECT_EQ(sim.screen.bellCount(), 1u);
  EXPECT_TRUE(sim.menuRequested);
}

TEST_F(MenuTest, EscClearsInGreyOnBlackClosesTheLogAndEndsWithStatusZero) {
  // Opens a log first, so that Esc has something to close.
  runConsole({std::string("s") + "log.txt" + enter, std::string("f")});
  ASSERT_TRUE(sim.statistics.writer.isOpen());
  script({keys::right, Key::of(keys::escape)});
  try {
    // Esc leaves by throwing ProgramEnd. Coming back normally is therefore the error, and openMenu
    // is called directly so that the exception can be caught here.
    openMenu(sim);
    ADD_FAILURE() << "Esc returned from the console";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  for (int r = 1; r <= screenRows; ++r) {
    EXPECT_EQ(fullRow(r), std::string(80, ' ')) << "row " << r;
    EXPECT_EQ(sim.screen.foregroundRow(r), std::string(80, '7')) << "row " << r;
    EXPECT_EQ(sim.screen.backgroundRow(r), std::string(80, '0')) << "row " << r;
  }
  EXPECT_FALSE(sim.statistics.writer.isOpen());
  EXPECT_FALSE(sim.statistics.on);
  // Nothing is saved: the folder holds the database and the (still empty) log only.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
    ++files;
  // Two database files and log.txt. The log is empty because no cycle has run since it was opened.
  EXPECT_EQ(files, 3);
  EXPECT_EQ(fileText("log.txt"), "");
}

TEST_F(MenuTest, BlankBottomRowsBlanksBothRowsWithoutScrolling) {
  sim.screen.locate(25, 1);
  // Coloured text in row 25 shows whether blanking resets the background too. Filling column 80 of
  // the last row is the step that could scroll the screen.
  sim.screen.setColours(4, 2);
  sim.screen.write(std::string(79, 'x'));
  const std::string mapRow1 = fullRow(1);
  blankBottomRows(sim.screen);
  EXPECT_EQ(fullRow(24), std::string(80, ' '));
  EXPECT_EQ(fullRow(25), std::string(80, ' '));
  EXPECT_EQ(sim.screen.backgroundRow(25), std::string(80, '0'));
  EXPECT_EQ(fullRow(1), mapRow1);
}

}  // namespace
}  // namespace tavo::testing

namespace tavo::testing {
namespace {

TEST_F(MenuTest, NRunsOneCycleAndOpensTheConsoleAgainWhereTheCursorWas) {
  sim.world.cycleNumber = 7;
  sim.keyboard.onF1 = [this] { onF1Pressed(sim); };
  // Two steps right, N, and the console of the next cycle waits for a key.
  script({Key(keys::right), Key(keys::right), std::string("n")});
  // Plays the keys queued just above; N is the one that closes the console.
  runConsole({});
  EXPECT_TRUE(sim.menuRequested) << "the console opens at the end of the next cycle";
  const auto bells = sim.screen.bellCount();
  // The cycle ends by opening the console, which finds no key left in the script, so ScriptEnded
  // is the expected way out.
  EXPECT_THROW(runCycle(sim), ScriptEnded);
  EXPECT_EQ(sim.world.cycleNumber, 8);
  EXPECT_EQ(sim.screen.bellCount(), bells) << "no F1 tone";
  EXPECT_EQ(row(24), topMenu);
  EXPECT_EQ(cursor(), std::make_pair(1, 3));
}

TEST_F(MenuTest, TheConsoleBlanksThePaceTextFirst) {
  sim.pace = {20};
  writePace(sim);
  // The pace takes the last 11 columns, 70 to 80, where the 69 columns of the lower menu line do
  // not reach; without blanking it would stay beside the menu.
  EXPECT_EQ(fullRow(25).substr(69), "Tempo: 20/s");
  typeInConsole({});
  EXPECT_EQ(fullRow(25), fullBottomMenu + std::string(11, ' '));
  EXPECT_EQ(sim.pace.cyclesPerSecond, 20) << "the pace is kept";
}

}  // namespace
}  // namespace tavo::testing
