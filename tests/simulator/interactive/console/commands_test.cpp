/*
 * Types operator commands into the console and checks what they leave in the world, on the screen
 * and in the folder. Each call of typeInConsole opens the console anew and abandons it, by an
 * exception, where it waits for a key after the last one. The simulator lives on between the calls
 * of a test, so the cursor, the shown genes and an unfinished prompt's screen carry over. Tests
 * that need a certain place set the console's cursor first and afterwards check that it came back
 * there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/simulator/interactive/console/consoletest.h"

namespace tavo::testing {
namespace {

// Seventy characters long, so drawing it leaves columns 71 to 80 of row 24 as they were.
const std::string topMenu =
    "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";
const std::string shortBottomMenu =
    "L - Lagre status         H - Hent status         F - Fortsett sekvens";

// Fills from the first gene on and leaves the rest zero. The list must not be longer than the
// record.
GeneRecord genesFrom(std::initializer_list<int> values) {
  GeneRecord genes{};
  int k = 0;
  for (const int v : values) genes[k++] = static_cast<std::uint8_t>(v);
  return genes;
}

class CommandsTest : public ConsoleTest {
 protected:
  // Puts the console's cursor on a place before it opens.
  void cursorAt(int r, int c) {
    sim.console.cursorRow = r;
    sim.console.cursorColumn = c;
  }
  // Checks the cursor on the screen and the console's own position separately, since a prompt
  // moves the first without the second. Row 3, column 5 is position 2 * 80 + 5 = 165.
  void expectBackAt(int r, int c) {
    EXPECT_EQ(cursor(), std::make_pair(r, c));
    EXPECT_EQ(sim.console.cursorPosition(), classicSize.positionAt(r, c));
  }
  // Row 1 of an empty world on the start-up map: blanks on blue, the prompt gone.
  void expectTopRowRedrawn() {
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(sim.screen.backgroundRow(1), std::string(80, '1'));
  }
};

TEST_F(CommandsTest, CellFromASevenByteFileHasZerosAfterItsBytes) {
  writeFile("kort.cel", std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
  cursorAt(3, 5);
  typeInConsole({std::string("cKort.cel") + enter});
  // The file name is used exactly as typed: "Kort.cel" is another file, created empty.
  EXPECT_TRUE(std::filesystem::exists("Kort.cel"));
  // The cursor is not set again: the first command has to leave it at row 3, column 5 for this
  // cell to land on position 165.
  typeInConsole({std::string("ckort.cel") + enter});
  const GeneRecord expected = genesFrom({1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(sim.world.currentGeneration.read(165), expected);
  EXPECT_EQ(sim.world.nextGeneration.read(165), expected);
  // The file gave seven bytes, yet the record is stored at its full length of 20.
  EXPECT_EQ(sim.world.currentGeneration.storedLength(165), 20);
  // Gene sum 28: "R" in colour 8 on the terrain's blue.
  EXPECT_EQ(sim.screen.cell(3, 5), (ScreenCell{'R', 8, 1}));
  EXPECT_EQ(sim.drawnIndividuals, 0) << "row 24 counts the new cell at the next map draw";
  EXPECT_EQ(sim.world.individualCount, 1) << "the world counts it at once";
  expectTopRowRedrawn();
  expectBackAt(3, 5);
  EXPECT_EQ(sim.screen.foreground(), 15);
  EXPECT_EQ(sim.screen.background(), 0);
}

TEST_F(CommandsTest, CellFilesThatHoldNoCellRemoveTheOneThere) {
  struct Case {
    const char* name;
    const char* typed;
    bool makeZeros;
  };
  const Case cases[] = {
      {"a file of twenty zero bytes", "nuller.cel", true},
      {"a name that does not exist (the file is made empty)", "ny.cel", false},
  };
  for (const Case& c : cases) {
    placeGenes(1840, genesFrom({200, 100, 9}));
    // The cell is drawn before the command, so the blank found afterwards shows that the command
    // itself cleared the place.
    drawMap(sim);
    // Only the first case gets a file; the other name must not exist when it is typed.
    if (c.makeZeros) writeFile(c.typed, std::string(20, '\0'));
    cursorAt(23, 80);
    typeInConsole({std::string("c") + c.typed + enter});
    EXPECT_EQ(sim.world.currentGeneration.read(1840), GeneRecord{}) << c.name;
    EXPECT_EQ(sim.world.nextGeneration.read(1840), GeneRecord{}) << c.name;
    EXPECT_EQ(sim.screen.cell(23, 80), (ScreenCell{' ', 8, 1})) << c.name;
    EXPECT_EQ(fileText(c.typed).size(), c.makeZeros ? 20u : 0u) << c.name;
    expectBackAt(23, 80);
  }
}

TEST_F(CommandsTest, CellReplacesTheCellThereAndTheGeneViewShowsTheNewOne) {
  placeGenes(81, genesFrom({9, 9, 9}));
  // The length is given because the text holds a zero byte, where a plain literal would end. Line
  // feed, carriage return and 26 must arrive as genes and not be taken for line or file ends.
  writeFile("a.cel", std::string("\x0A\x0D\x1A\x00\xFF", 5));
  cursorAt(2, 1);
  typeInConsole({std::string("ca.cel") + enter, std::string("v")});
  EXPECT_EQ(sim.world.currentGeneration.read(81), genesFrom({10, 13, 26, 0, 255}));
  EXPECT_EQ(row(24), " 10  13  26  0  255  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0");
}

TEST_F(CommandsTest, EmptyAnswersChangeNothingButTheTopRowAndTheCursor) {
  for (const char* command : {"c", "k", "l", "h"}) {
    cursorAt(7, 9);
    typeInConsole({std::string(command) + enter});
    expectTopRowRedrawn();
    expectBackAt(7, 9);
    EXPECT_EQ(sim.world.map, std::string(1840, '1')) << command;
    // The count stays at two after each command, so none of them made a file for the empty name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2) << command;
  }
}

TEST_F(CommandsTest, MapOfOneLineReplacesTheTerrainAndRedrawsTheCells) {
  std::string digits;
  // Each digit stands three times in a row. The last place, n = 1839, gets 613 % 8 = 5.
  for (int n = 0; n < 1840; ++n) digits += static_cast<char>('0' + (n / 3) % 8);
  writeFile("kart.map", digits + "\r\n");
  placeGenes(4, genesFrom({1, 1, 1, 1, 1, 1, 1, 1, 5}));
  placeGenes(1840, genesFrom({1}));
  cursorAt(10, 10);
  typeInConsole({std::string("kkart.map") + enter});
  EXPECT_EQ(sim.world.map, digits);
  EXPECT_EQ(sim.screen.backgroundRow(1).substr(0, 12), "000111222333");
  EXPECT_EQ(sim.screen.cell(1, 4), (ScreenCell{'Q', 8, 1}));
  EXPECT_EQ(sim.screen.cell(23, 80).background, (1839 / 3) % 8);
  EXPECT_EQ(sim.world.individualCount, 2);
  // A new map redraws the cells and so counts them, unlike the placing of a single cell, which
  // leaves this number alone.
  EXPECT_EQ(sim.drawnIndividuals, 2);
  expectBackAt(10, 10);
}

TEST_F(CommandsTest, MapOfTwentyThreeLinesTakesTheFirstLineOnly) {
  std::string file;
  for (int r = 0; r < 23; ++r) file += std::string(80, static_cast<char>('2' + r % 5)) + "\r\n";
  writeFile("linjer.map", file);
  typeInConsole({std::string("klinjer.map") + enter});
  // The map becomes 80 characters long and is not filled up to 1840.
  EXPECT_EQ(sim.world.map, std::string(80, '2'));
  EXPECT_EQ(sim.screen.backgroundRow(1), std::string(80, '2'));
  // Positions beyond the end of a shorter map have terrain 0.
  EXPECT_EQ(sim.screen.backgroundRow(2), std::string(80, '0'));
  EXPECT_EQ(sim.screen.backgroundRow(23), std::string(80, '0'));
}

TEST_F(CommandsTest, MapFromAMissingFileIsFailure53) {
  // The first k is the command and the name is "finnes.ikke". A missing map is not created,
  // although a missing cell file is.
  EXPECT_EQ(failureCode({std::string("kfinnes.ikke") + enter}), failure::fileNotFound);
  EXPECT_FALSE(std::filesystem::exists("finnes.ikke"));
}

TEST_F(CommandsTest, GeneViewOfAnEmptyPositionShowsTwentyZeros) {
  cursorAt(12, 40);
  typeInConsole({std::string("v")});
  std::string zeros;
  // Each value has a blank on both sides, so twenty zeros take 60 columns and 20 blank ones
  // remain.
  for (int k = 0; k < 20; ++k) zeros += " 0 ";
  EXPECT_EQ(fullRow(24), zeros + std::string(20, ' '));
  EXPECT_EQ(fullRow(25), std::string(80, ' '));
  EXPECT_EQ(sim.console.geneViewPosition, classicSize.positionAt(12, 40));
  expectBackAt(12, 40);
}

TEST_F(CommandsTest, GeneViewHidesWithTheShortMenuLineAndKeepsValuesBeyondColumn70) {
  GeneRecord wide{};
  wide.fill(255);
  placeGenes(1, wide);
  typeInConsole({std::string("v")});
  std::string values;
  // Five columns a value: sixteen fill the 80 columns of row 24 exactly, and the last four go to
  // row 25.
  for (int k = 0; k < 16; ++k) values += " 255 ";
  EXPECT_EQ(fullRow(24), values);
  EXPECT_EQ(row(25), " 255  255  255  255");
  typeInConsole({std::string("v")});
  // The menu covers 70 columns, so the fifteenth and sixteenth values stay readable behind it.
  EXPECT_EQ(fullRow(24), topMenu + " 255  255 ");
  EXPECT_EQ(row(25), shortBottomMenu);
  // Zero means that no genes are shown; positions start at 1.
  EXPECT_EQ(sim.console.geneViewPosition, 0);
  expectBackAt(1, 1);
}

TEST_F(CommandsTest, GeneValuesThatWouldNotFitRow24StartRow25) {
  GeneRecord genes{};
  for (int k = 0; k < 15; ++k) genes[k] = 100;
  genes[15] = 7;
  genes[16] = 123;
  genes[17] = 45;
  placeGenes(2, genes);
  cursorAt(1, 2);
  typeInConsole({std::string("v")});
  std::string first;
  // Fifteen values take 75 columns and " 7 " three more. The next, " 123 ", needs five where two
  // are left, so it moves to row 25 whole, and the values after it follow there.
  for (int k = 0; k < 15; ++k) first += " 100 ";
  EXPECT_EQ(fullRow(24), first + " 7   ");
  EXPECT_EQ(row(25), " 123  45  0  0");
}

TEST_F(CommandsTest, GeneViewFollowsTheCursorAndSurvivesTheConsoleClosing) {
  placeGenes(1, genesFrom({1}));
  placeGenes(2, genesFrom({2}));
  // The second V comes on another position than the one shown, so it shows that position instead
  // of hiding the view.
  runConsole({std::string("v"), keys::right, std::string("v"), std::string("f")});
  EXPECT_EQ(sim.console.geneViewPosition, 2);
  sim.keyboard.spaceRaisesF1 = false;
  // Opened again on the position last shown: the first V hides, the second shows.
  typeInConsole({std::string("v")});
  EXPECT_EQ(row(25), shortBottomMenu);
  typeInConsole({std::string("v")});
  EXPECT_EQ(row(24), " 2  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0");
}

TEST_F(CommandsTest, MutationPromptShowsTheCurrentValueWithoutItsSign) {
  struct Case {
    const char* name;
    const char* answer;
    const char* nextPrompt;
  };
  const Case cases[] = {
      {"500", "500", "Mutasjonsfrekvens 1-1000 (500):"},
      {"an empty line", "", "Mutasjonsfrekvens 1-1000 (0):"},
      {"a negative value", "-7", "Mutasjonsfrekvens 1-1000 (7):"},
  };
  typeInConsole({std::string("m")});
  EXPECT_EQ(row(1), "Mutasjonsfrekvens 1-1000 (10):");
  // Offset 29 is column 30: the colon stands there, a blank follows, and the answer starts at
  // column 32.
  EXPECT_EQ(fullRow(1).substr(29, 2), ": ");
  EXPECT_EQ(cursor(), std::make_pair(1, 32));
  for (const Case& c : cases) {
    // Stops inside the second M, where its prompt waits for an answer.
    typeInConsole({std::string("m") + c.answer + enter, std::string("m")});
    EXPECT_EQ(row(1), c.nextPrompt) << c.name;
  }
}

TEST_F(CommandsTest, MutationAnswersAreReadAsTheirLeadingNumberRoundedHalfToEven) {
  struct Case {
    const char* answer;
    int value;
  };
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Text without a leading number
  // counts as 0, and the range named in the prompt is not enforced, so 0, -7 and 1500 are taken as
  // they are.
  const Case cases[] = {{"25", 25},    {"25abc", 25},    {"2.5", 2},   {"3.5", 4},
                        {"abc", 0},    {"", 0},          {"  12", 12}, {"-7", -7},
                        {"1e3", 1000}, {"32767", 32767}, {"0", 0},     {"1500", 1500}};
  for (const Case& c : cases) {
    cursorAt(4, 4);
    typeInConsole({std::string("m") + c.answer + enter});
    EXPECT_EQ(sim.world.mutationFrequency, c.value) << '"' << c.answer << '"';
    expectTopRowRedrawn();
    expectBackAt(4, 4);
  }
}

TEST_F(CommandsTest, MutationBeyondSixteenBitsIsFailure6) {
  // One above 32767, the largest value accepted in the table above.
  EXPECT_EQ(failureCode({std::string("m32768") + enter}), failure::overflow);
}

}  // namespace
}  // namespace tavo::testing
