/*
 * Feeds scripted keys to the map editor and checks what it leaves on the screen, in its map and on
 * disk. A test queues keys with press or type and then calls run, which lets the editor work
 * through them until the script is used up. Screen, keyboard and editor keep their state between
 * calls, so a test can queue more keys and run again from where it stopped. Tests that save or
 * load a file make a temporary folder current first, because the names they type are relative.
 * Positions count from 1 to 1840, 80 to a row over rows 1 to 23; row 24 shows the position and row
 * 25 the help text.
 */
#include "mapeditor/editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/failures.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

const std::string zeroRow(80, '0');
const std::string helpLine = "KARTTEGNER - TAB = Lagre            Enter = Hente fil.";

// The editor after start-up, fed keys from a script and run until the script ends.
struct EditorRun {
  TextScreen screen;
  Keyboard keyboard;
  Editor editor;

  // The colours must be in place before startEditor, which already paints the whole screen with
  // them.
  explicit EditorRun(ColourPair colours = {}) {
    editor.colours = colours;
    startEditor(editor, screen);
  }
  // Ordinary keys wait in the keyboard until run is called, but F1 takes effect during the
  // delivery itself.
  void press(Key key, int times = 1) {
    for (int i = 0; i < times; ++i) keyboard.deliver(key);
  }
  void type(std::string_view text) { keyboard.deliverText(text); }
  // Running out of keys is the expected end, reported by the ScriptEnded exception. Any other way
  // out, such as ProgramEnd after Esc, fails the test here.
  void run() { EXPECT_THROW(runEditor(editor, screen, keyboard), ScriptEnded); }
  int runUntilFailure() {
    try {
      runEditor(editor, screen, keyboard);
    } catch (const Failure& failure) {
      return failure.code();
    }
  }
  std::string positionLine() const { return screen.trimmedRow(24); }
};

TEST(EditorStart, ShowsAZeroMapAndTheHelpLine) {
  EditorRun run;
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(run.screen.rowText(row), zeroRow) << "row " << row;
  // The position line stays empty until the first key.
  EXPECT_EQ(run.screen.trimmedRow(24), "");
  // rowText keeps trailing blanks, so the 54 characters of the help line need 26 blanks to fill 80
  // columns.
  EXPECT_EQ(run.screen.rowText(25), helpLine + std::string(26, ' '));
  EXPECT_EQ(run.screen.row(), 1);
  EXPECT_EQ(run.screen.column(), 1);
  EXPECT_TRUE(run.screen.cursorVisible());
  // The colour rows hold one digit for each column: 7 is light grey and 0 is black.
  EXPECT_EQ(run.screen.foregroundRow(1), std::string(80, '7'));
  EXPECT_EQ(run.screen.backgroundRow(25), std::string(80, '0'));
}

TEST(EditorStart, LcdColoursTheWholeScreenBlackOnLightGrey) {
  EditorRun run(lcdColours);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(run.screen.foregroundRow(row), std::string(80, '0')) << "row " << row;
    EXPECT_EQ(run.screen.backgroundRow(row), std::string(80, '7')) << "row " << row;
  }
}

// Keys pressed from position 1, and the row and column where the cursor must end.
struct WalkCase {
  std::string name;
  std::vector<Key> keys;
  int row = 1;
  int column = 1;
};

TEST(EditorMoves, CursorAndPositionLineFollowEveryKey) {
  using K = std::vector<Key>;
  auto repeat = [](Key key, int times) { return K(static_cast<std::size_t>(times), key); };
  auto join = [](K a, const K& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // 22 times down reaches row 23 and 79 times right reaches column 80, which is position 22 * 80 +
  // 80 = 1840.
  const K toLastPosition = join(repeat(keys::down, 22), repeat(keys::right, 79));
  const std::vector<WalkCase> cases = {
      {"Left on position 1", {keys::left}, 1, 1},
      {"Up on row 1", {keys::right, keys::up}, 1, 2},
      {"Down to row 23 and once more", repeat(keys::down, 23), 23, 1},
      {"Right on position 1840", join(toLastPosition, {keys::right}), 23, 80},
      {"Down on position 1840", join(toLastPosition, {keys::down}), 23, 80},
      {"Left from 321 to 320", join(repeat(keys::down, 4), {keys::left}), 4, 80},
      {"Right from 320 back to 321", join(repeat(keys::down, 4), {keys::left, keys::right}), 5, 1},
      {"Up from 1840 to 1760", join(toLastPosition, {keys::up}), 22, 80},
      {"Function keys do not move", {keys::right, keys::f2, keys::home, keys::pageDown}, 1, 2},
  };
  for (const WalkCase& c : cases) {
    // A fresh run for each case, so that every walk starts on position 1 with an untouched map.
    EditorRun run;
    for (Key key : c.keys) run.press(key);
    run.run();
    // Row 4, column 80 gives 3 * 80 + 80 = 320, and row 5, column 1 gives 321.
    const int position = (c.row - 1) * 80 + c.column;
    EXPECT_EQ(run.editor.editPosition, position) << c.name;
    EXPECT_EQ(run.screen.row(), c.row) << c.name;
    EXPECT_EQ(run.screen.column(), c.column) << c.name;
    // This holds for blocked moves too: Left on position 1 stays put but still writes the line,
    // which was empty at the start.
    EXPECT_EQ(run.positionLine(), "Posisjon:  " + std::to_string(position)) << c.name;
    EXPECT_EQ(run.editor.editMap, std::string(mapLength, '0')) << c.name;
    EXPECT_EQ(run.screen.rowText(25), helpLine + std::string(26, ' ')) << c.name;
  }
}

TEST(EditorMoves, AnExtendedKeyOnlyRewritesThePositionLine) {
  EditorRun run;
  run.press(keys::right, 2);
  run.run();
  // Something over the position line shows that the next key writes it afresh.
  run.screen.locate(24, 1);
  run.screen.write("xxxxxxxxxxxxxxxxx");
  // The cursor goes back to column 3 to match position 3, since writing the marks moved it away.
  run.screen.locate(1, 3);
  run.press(keys::f2);
  run.run();
  // The editor writes 13 characters, the number and one blank after it included, and clears
  // nothing beyond them. The last four of the 17 marks therefore survive.
  EXPECT_EQ(run.positionLine(), "Posisjon:  3 xxxx");
  EXPECT_EQ(run.editor.editPosition, 3);
  EXPECT_EQ(run.screen.trimmedRow(1), zeroRow);
}

// F1 reaches the editor as an event, not a key; it does what other extended keys do.
TEST(EditorMoves, F1RewritesThePositionLineAsOtherExtendedKeysDo) {
  EditorRun run;
  run.press(keys::right, 2);
  run.run();
  run.screen.locate(24, 1);
  run.screen.write("xxxxxxxxxxxxxxxxx");
  run.screen.locate(1, 3);
  run.press(keys::f1);
  // There is no run between the key and this check, so the line must have been rewritten while the
  // key was being delivered.
  EXPECT_EQ(run.positionLine(), "Posisjon:  3 xxxx");
  EXPECT_EQ(run.screen.row(), 1);
  EXPECT_EQ(run.screen.column(), 3);
  // Nothing may be left in the queue, or the next run would handle F1 a second time.
  EXPECT_FALSE(run.keyboard.hasKey());
}

TEST(EditorTyping, ACharacterOnColumn80MovesToTheNextRow) {
  EditorRun run;
  run.press(keys::right, 79);
  run.type("3");
  run.run();
  // The map counts from 0 and positions from 1, so position 80 is index 79.
  EXPECT_EQ(run.editor.editMap[79], '3');
  EXPECT_EQ(run.screen.rowText(1), std::string(79, '0') + "3");
  EXPECT_EQ(run.screen.row(), 2);
  EXPECT_EQ(run.screen.column(), 1);
  EXPECT_EQ(run.positionLine(), "Posisjon:  81");
}

TEST(EditorTyping, TheLastPositionKeepsTheCursor) {
  EditorRun run;
  run.press(keys::down, 22);
  // 22 rows down is position 1761, and 78 steps right make it 1839, the last position but one.
  run.press(keys::right, 78);
  run.type("ABC");
  run.run();
  // A lands on 1839 and B on 1840. The position cannot go further, so C replaces B.
  EXPECT_EQ(run.editor.editMap.substr(1838), "AC");
  EXPECT_EQ(run.screen.rowText(23), std::string(78, '0') + "AC");
  EXPECT_EQ(run.editor.editPosition, 1840);
  EXPECT_EQ(run.screen.row(), 23);
  EXPECT_EQ(run.screen.column(), 80);
  EXPECT_EQ(run.positionLine(), "Posisjon:  1840");
  // A character in the last map column must not spill into the rows below or scroll them.
  EXPECT_EQ(run.screen.rowText(25), helpLine + std::string(26, ' '));

  // The editor still takes keys after the last position was filled, and Left works from there.
  run.press(keys::left);
  run.run();
  EXPECT_EQ(run.editor.editPosition, 1839);
}

TEST(EditorTyping, AnyCharacterButTabEnterAndEscIsStoredAsTyped) {
  EditorRun run;
  // Eight characters, among them backspace, line feed and bytes above 0x7F. They must be stored
  // like letters and not act as control codes.
  const std::string typed = "\x01\x08\x0A\x7F a\x9B\xFF";
  run.type(typed);
  run.run();
  EXPECT_EQ(run.editor.editMap.substr(0, typed.size()), typed);
  for (std::size_t i = 0; i < typed.size(); ++i) {
    // char may be signed, so a byte such as 0x9B is made unsigned before it is compared with the
    // character code in the cell.
    EXPECT_EQ(run.screen.cell(1, static_cast<int>(i) + 1).character,
              static_cast<std::uint8_t>(typed[i]))
        << "column " << i + 1;
  }
  EXPECT_EQ(run.screen.column(), static_cast<int>(typed.size()) + 1);
  EXPECT_EQ(run.editor.editPosition, static_cast<int>(typed.size()) + 1);
}

TEST(EditorSave, TabWritesTheMapAndKeepsThePosition) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  EditorRun run(lcdColours);
  run.type("7");
  // The 7 moves the cursor to position 2, and Down adds 80. Saving must bring it back to 82, row
  // 2, column 2, although the prompt used the top row meanwhile.
  run.press(keys::down);
  run.type("\tny.kart\r");
  run.run();
  // The file is the bare map of 1840 bytes, with no line ends between the rows.
  EXPECT_EQ(folder.read("ny.kart"), "7" + std::string(mapLength - 1, '0'));
  EXPECT_EQ(run.editor.editPosition, 82);
  EXPECT_EQ(run.screen.row(), 2);
  EXPECT_EQ(run.screen.column(), 2);
  EXPECT_EQ(run.screen.bellCount(), 1u);
  // The prompt has been painted over again with the first row of the map.
  EXPECT_EQ(run.screen.trimmedRow(1), "7" + zeroRow.substr(1));
  EXPECT_EQ(run.positionLine(), "Posisjon:  82");
  EXPECT_EQ(run.screen.trimmedRow(25), "");
  // Row 25 is blank after the save but keeps the editor's own background colour.
  EXPECT_EQ(run.screen.backgroundRow(25), std::string(80, '7'));

  // The help line does not come back.
  run.press(keys::up);
  run.type("1");
  run.run();
  EXPECT_EQ(run.screen.trimmedRow(25), "");
}

TEST(EditorSave, ThePromptCoversTheTopOfTheMapOnly) {
  EditorRun run;
  run.press(keys::right);
  // No Enter follows, so the script ends while the prompt is still waiting and no file is written.
  run.type("\tn\x9B");
  run.run();
  // The prompt and the two typed characters take 31 columns; the other 49 still show the map.
  EXPECT_EQ(run.screen.rowText(1), "Navn p\x86 fil som skal lagres: n\x9B" + std::string(49, '0'));
  // Characters typed at the prompt belong to the file name and must not reach the map.
  EXPECT_EQ(run.editor.editMap, std::string(mapLength, '0'));
}

TEST(EditorSave, AnExistingLongerFileKeepsItsTail) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  std::string old(2000, 'x');
  // A repeating alphabet instead of one letter, so that a tail shifted by a few bytes would show
  // up.
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>('a' + i % 26);
  folder.make("gammel", old);
  EditorRun run;
  run.type("\tgammel\r");
  run.run();
  const std::string saved = folder.read("gammel");
  // The save overwrites the first 1840 bytes in place and does not shorten the file, so 160 old
  // bytes remain.
  ASSERT_EQ(saved.size(), 2000u);
  EXPECT_EQ(saved.substr(0, mapLength), std::string(mapLength, '0'));
  EXPECT_EQ(saved.substr(mapLength), old.substr(mapLength));
}

TEST(EditorLoad, AShortFileIsPaddedWithNulAndThePositionReset) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  std::string bytes(100, '5');
  // A different first byte shows that loading starts at the beginning of the file.
  bytes[0] = '2';
  folder.make("kort", bytes);
  EditorRun run;
  run.press(keys::down, 3);
  // The cursor is now on 3 * 80 + 5 + 1 = 246, so the return to position 1 can be seen.
  run.press(keys::right, 5);
  run.type("\rkort\r");
  run.run();
  // The padding is the NUL byte, not the digit 0 that a new map is filled with.
  EXPECT_EQ(run.editor.editMap, bytes + std::string(mapLength - 100, '\0'));
  EXPECT_EQ(run.editor.editPosition, 1);
  EXPECT_EQ(run.screen.row(), 1);
  EXPECT_EQ(run.screen.column(), 1);
  EXPECT_EQ(run.screen.rowText(1), bytes.substr(0, 80));
  // 100 bytes fill row 1 and 20 columns of row 2; the NULs after them reach the screen unchanged.
  EXPECT_EQ(run.screen.rowText(2), std::string(20, '5') + std::string(60, '\0'));
  EXPECT_EQ(run.screen.rowText(23), std::string(80, '\0'));
  EXPECT_EQ(run.positionLine(), "Posisjon:  1");
  EXPECT_EQ(run.screen.trimmedRow(25), "");
  EXPECT_EQ(run.screen.bellCount(), 1u);
}

TEST(EditorLoad, AMissingNameIsCreatedEmptyAndGivesAnEmptyMap) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  EditorRun run;
  run.type("\rny\r");
  run.run();
  EXPECT_EQ(run.editor.editMap, std::string(mapLength, '\0'));
  ASSERT_TRUE(folder.exists("ny"));
  // Loading a name that does not exist leaves an empty file behind, and is not a failure.
  EXPECT_EQ(folder.read("ny"), "");
}

TEST(EditorLoad, AMapSavedAndLoadedComesBackUnchanged) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  EditorRun run;
  run.type("0123456701234567");
  // From position 17 this leads to 1777, so the map has content in its last row as well.
  run.press(keys::down, 22);
  run.type("\x9B\t\x9Bkart\r");
  run.run();
  const std::string saved = run.editor.editMap;
  // The two nines change the map after the save, so only a real load can bring the saved content
  // back.
  run.type("99\r\x9Bkart\r");
  run.run();
  EXPECT_EQ(run.editor.editMap, saved);
  EXPECT_EQ(run.editor.editMap.substr(0, 16), "0123456701234567");
}

struct FailureCase {
  std::string name;
  // Everything typed after the map digits: the key that opens the prompt, the name and Enter.
  std::string keys;
  int code = 0;
};

TEST(EditorFailure, AFileThatCannotBeUsedEndsThroughTheReport) {
  const std::vector<FailureCase> cases = {
      {"save under an empty name", "\t\r", failure::badFileNameOrNumber},
      {"load under an empty name", "\r\r", failure::badFileNameOrNumber},
      {"save into a missing folder", "\tingen/kart\r", failure::pathNotFound},
      {"load from a missing folder", "\ringen/kart\r", failure::pathNotFound},
  };
  for (const FailureCase& c : cases) {
    testing::TempFolder folder{testing::MakeCurrent::yes};
    // The report is checked in both colour settings, since it clears the screen in the editor's
    // colours.
    for (ColourPair colours : {ColourPair{}, lcdColours}) {
      EditorRun run(colours);
      run.type("12");
      run.type(c.keys);
      const int code = run.runUntilFailure();
      EXPECT_EQ(code, c.code) << c.name;
      const std::string message = reportEditorFailure(run.editor, run.screen, code);
      EXPECT_EQ(message, "En feil oppstod i programmet. Kode: " + std::to_string(c.code) + " ")
          << c.name;
      // The returned message ends in a blank, which trimmedRow removes from the screen row.
      EXPECT_EQ(run.screen.trimmedRow(1), message.substr(0, message.size() - 1)) << c.name;
      for (int row = 2; row <= 25; ++row) EXPECT_EQ(run.screen.trimmedRow(row), "") << c.name;
      // Row 2 stays empty between the message and the cursor.
      EXPECT_EQ(run.screen.row(), 3) << c.name;
      EXPECT_EQ(run.screen.column(), 1) << c.name;
      // Turns the colour number into the digit backgroundRow uses: 0 becomes '0' and 7 becomes
      // '7'.
      const std::string background(80, static_cast<char>('0' + colours.background));
      EXPECT_EQ(run.screen.backgroundRow(25), background) << c.name;
    }
  }
}

TEST(EditorEnd, EscClearsInLightGreyOnBlackAndSavesNothing) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  EditorRun run(lcdColours);
  run.type("55\x1b");
  // Esc leaves with ProgramEnd, not ScriptEnded, so the run helper cannot be used here.
  EXPECT_THROW(runEditor(run.editor, run.screen, run.keyboard), ProgramEnd);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(run.screen.trimmedRow(row), "") << "row " << row;
    // The black background replaces the LCD colours that the editor was started with.
    EXPECT_EQ(run.screen.backgroundRow(row), std::string(80, '0')) << "row " << row;
  }
  EXPECT_EQ(run.screen.foreground(), 7);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace tavo
