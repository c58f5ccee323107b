/*
 * Checks that unsaved map changes are written to a rescue file when the editor ends in a failure.
 * Each scenario is typed into a real editor, whose final state is handed to rescueMap. The line
 * that it returns, naming the file or saying that the rescue failed, can then be passed on to
 * reportEditorFailure. Rescue files go into the current folder, so each scenario makes a temporary
 * one current first.
 */
#include "mapeditor/rescue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shared/failures.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::MakeCurrent;
using testing::TempFolder;

// The editor after the keys of `keys`, run until the script ends or a failure ends it.
Editor editedWith(const std::string& keys, int rightMovesFirst = 0) {
  TextScreen screen;
  Keyboard keyboard;
  Editor editor;
  startEditor(editor, screen);
  // The moves come before the text, so two moves and a 4 put the digit on position 3.
  for (int move = 0; move < rightMovesFirst; ++move) keyboard.deliver(keys::right);
  keyboard.deliverText(keys);
  try {
    runEditor(editor, screen, keyboard);
  } catch (const ScriptEnded&) {
  } catch (const Failure&) {
  }
  return editor;
}

// What a map with `start` on its first positions looks like.
std::string mapStartingWith(const std::string& start, char rest = '0') {
  // Fills up to the full map length: "13" is followed by 1838 zeros.
  return start + std::string(static_cast<std::size_t>(mapLength) - start.size(), rest);
}

TEST(EditorRescue, SavesOnlyAMapWithChangesSinceItWasLoadedOrSaved) {
  const struct {
    const char* what;
    std::string keys;
    int rightMovesFirst;
    std::string rescued;  // the rescue file's content, "" when none is written
  } cases[] = {
      {"fresh map", "", 0, ""},
      {"moves only", "", 5, ""},
      {"the same digit typed over itself", "0", 0, ""},
      {"typed", "12", 0, mapStartingWith("12")},
      {"typed after moves", "4", 2, mapStartingWith("004")},
      {"typed and saved", "12\tsaved.kart\r", 0, ""},
      {"saved, then typed", "1\tsaved.kart\r3", 0, mapStartingWith("13")},
      {"typed, then loaded", "12\rother.kart\r", 0, ""},
  };
  for (const auto& testCase : cases) {
    // A new folder for each case, since a rescue file left by an earlier one would change the next
    // file's name.
    TempFolder folder{MakeCurrent::yes};
    folder.make("other.kart", std::string(mapLength, '5'));
    const std::string line = rescueMap(editedWith(testCase.keys, testCase.rightMovesFirst));
    // An empty expectation means no rescue at all: no line to show and no file.
    if (testCase.rescued.empty()) {
      EXPECT_EQ(line, "") << testCase.what;
      EXPECT_FALSE(folder.exists("tavoedit-redning.kart")) << testCase.what;
    } else {
      EXPECT_EQ(line, "Kartet er lagret i tavoedit-redning.kart") << testCase.what;
      EXPECT_EQ(folder.read("tavoedit-redning.kart"), testCase.rescued) << testCase.what;
    }
  }
}

TEST(EditorRescue, AnExistingRescueFileIsNeverOverwritten) {
  TempFolder folder{MakeCurrent::yes};
  folder.make("tavoedit-redning.kart", "earlier");
  // A link whose target does not exist. Its name must count as taken, because writing through it
  // would create the file "elsewhere".
  fs::create_symlink("elsewhere", folder / "tavoedit-redning-1.kart");
  const Editor editor = editedWith("7");
  EXPECT_EQ(rescueMap(editor), "Kartet er lagret i tavoedit-redning-2.kart");
  EXPECT_EQ(folder.read("tavoedit-redning.kart"), "earlier");
  EXPECT_FALSE(folder.exists("elsewhere"));
  EXPECT_EQ(folder.read("tavoedit-redning-2.kart"), mapStartingWith("7"));
}

// The current folder is gone: the rescue cannot be made, and says so.
TEST(EditorRescue, AFailedRescueSaysSo) {
  TempFolder folder{MakeCurrent::yes};
  const Editor editor = editedWith("7");
  // The editing is finished by now, so only the rescue meets the missing folder. It must answer
  // with a text, not an exception.
  fs::remove_all(folder.path());
  EXPECT_EQ(rescueMap(editor), "Kartet kunne ikke lagres.");
}

TEST(EditorRescue, TheReportNamesTheRescueFileBeforeItsEmptyLine) {
  TempFolder folder{MakeCurrent::yes};
  TextScreen screen;
  // Tab opens the save prompt and the script ends there, so the typed 12 is still unsaved.
  Editor editor = editedWith("12\t");
  const std::string line = rescueMap(editor);
  const std::string message = reportEditorFailure(editor, screen, 52, line);
  EXPECT_EQ(message, "En feil oppstod i programmet. Kode: 52 ");
  EXPECT_EQ(screen.trimmedRow(1), "En feil oppstod i programmet. Kode: 52");
  EXPECT_EQ(screen.trimmedRow(2), "Kartet er lagret i tavoedit-redning.kart");
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(screen.trimmedRow(row), "") << "row " << row;
  // One row lower than in a report without a rescue line, which leaves the cursor on row 3.
  EXPECT_EQ(screen.row(), 4);
  EXPECT_EQ(screen.column(), 1);
}

}  // namespace
}  // namespace tavo
