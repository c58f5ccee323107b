/*
 * Runs lineInput on an in-memory TextScreen with scripted keys, then checks both the answer and
 * what the screen shows. Keys reach it in two ways. Scripts that end in Enter are queued before
 * the call and run straight through, which shows the final state. Where the state during editing
 * matters, a pump is set: it runs when the queue is empty, looks at the screen as the user would
 * see it, and delivers the next key.
 */
#include "shared/console/lineinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

constexpr Key enter = Key::of(keys::enter);

// The screen is kept next to the answer so that a test can also check the row's text and where
// Enter left the cursor.
struct Outcome {
  std::string answer;
  TextScreen screen;
};

// The script must hold an Enter. No pump is set, so a wait on the emptied queue would throw
// ScriptEnded instead of returning an answer.
Outcome typeInto(const std::vector<Key>& script, std::string_view prompt = "Navn: ", int row = 1,
                 int column = 1) {
  Outcome outcome;
  outcome.screen.locate(row, column);
  Keyboard keyboard;
  for (const Key key : script) keyboard.deliver(key);
  outcome.answer = lineInput(outcome.screen, keyboard, prompt);
  return outcome;
}

std::vector<Key> text(std::string_view typed) {
  std::vector<Key> keys;
  // The cast keeps code page letters in the range 128 to 255; where char is signed, '\x86' would
  // otherwise turn negative.
  for (const char c : typed) keys.push_back(Key::of(static_cast<std::uint8_t>(c)));
  return keys;
}

std::vector<Key> operator+(std::vector<Key> first, const std::vector<Key>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct EditCase {
  const char* name;
  std::vector<Key> script;
  std::string answer;
};

TEST(LineInput, EditsTheLineAndShowsWhatIsTyped) {
  // Most cases type on after moving, so the answer itself shows where the cursor was. In "left
  // past start" the second Left has nowhere to go, and the 'a' lands before 'b'. In "backspace
  // mid-line" Left puts the cursor between 'b' and 'c', so 'b' is the one removed.
  const EditCase cases[] = {
      {"plain", text("abc") + std::vector{enter}, "abc"},
      {"empty", {enter}, ""},
      {"code page letters", text("p\x86 \x9B") + std::vector{enter}, "p\x86 \x9B"},
      {"backspace 8", text("abc") + std::vector{Key::of(8), enter}, "ab"},
      {"backspace 127", text("abc") + std::vector{Key::of(127), enter}, "ab"},
      {"backspace at start", std::vector{Key::of(8)} + text("a") + std::vector{enter}, "a"},
      {"left then insert", text("ac") + std::vector{keys::left} + text("b") + std::vector{enter},
       "abc"},
      {"home then insert", text("bc") + std::vector{keys::home} + text("a") + std::vector{enter},
       "abc"},
      {"home, delete", text("xab") + std::vector{keys::home, keys::del, enter}, "ab"},
      {"delete at end", text("ab") + std::vector{keys::del, enter}, "ab"},
      {"left past start",
       text("b") + std::vector{keys::left, keys::left} + text("a") + std::vector{enter}, "ab"},
      {"end after home",
       text("ab") + std::vector{keys::home, keys::end} + text("c") + std::vector{enter}, "abc"},
      {"right past end",
       text("ab") + std::vector{keys::home, keys::right, keys::right, keys::right} + text("c") +
           std::vector{enter},
       "abc"},
      {"backspace mid-line", text("abc") + std::vector{keys::left, Key::of(8), enter}, "ac"},
      {"escape clears",
       text("abc") + std::vector{Key::of(keys::escape)} + text("d") + std::vector{enter}, "d"},
      {"tab and controls ignored",
       text("a\t\x01") + std::vector{keys::up, keys::f2} + text("b") + std::vector{enter}, "ab"},
  };
  for (const EditCase& c : cases) {
    const Outcome outcome = typeInto(c.script);
    EXPECT_EQ(outcome.answer, c.answer) << c.name;
    // The prompt takes 6 of the 80 columns, so the answer is padded to 74. Comparing the whole row
    // also catches a deleted character left standing on the screen.
    EXPECT_EQ(outcome.screen.rowText(1), ("Navn: " + c.answer).append(74 - c.answer.size(), ' '))
        << c.name;
    EXPECT_EQ(outcome.screen.row(), 2) << c.name;
    EXPECT_EQ(outcome.screen.column(), 1) << c.name;
  }
}

TEST(LineInput, KeepsEveryCharacterOfALineLongerThanTheRow) {
  const std::string prompt(70, '>');
  // Ten columns follow the prompt and the cursor needs one of them, so the last 9 of the 15
  // letters are shown, from 'g' on. They are looked for in row 24 because Enter on the bottom row
  // has scrolled them up by one.
  const Outcome outcome = typeInto(text("abcdefghijklmno") + std::vector{enter}, prompt, 25, 1);
  EXPECT_EQ(outcome.answer, "abcdefghijklmno");
  // The row shows the end of the line and the cursor after it, in column 80. Filling the bottom
  // row to column 80 does not scroll the screen; only Enter moves on, and that scrolls.
  EXPECT_EQ(outcome.screen.trimmedRow(24), prompt + "ghijklmno");
  EXPECT_EQ(outcome.screen.row(), 25);
  EXPECT_EQ(outcome.screen.column(), 1);
}

struct ScrollCase {
  const char* name;
  std::vector<Key> script;  // typed after "abcdefghijklmno", before Enter
  std::string shown;        // row 1 from column 71
  int cursorColumn = 0;
  std::string answer;
};

// Ten columns are left after the prompt: the line scrolls within them so that the cursor stays
// on the row, and the prompt never moves.
TEST(LineInput, ALongLineScrollsWithinTheRowAroundTheCursor) {
  const std::string prompt(70, '>');
  // The view moves no further than the cursor forces it. At the end it starts at 'g'; ten times
  // Left takes the cursor from 15 to 5, one before 'g', so the view starts at 'f' with the cursor
  // in column 71. After Home, ten times Right puts the cursor on 'k', one past the row, so the
  // view starts at 'b' and the cursor is in column 80.
  const ScrollCase cases[] = {
      {"at the end", {}, "ghijklmno ", 80, "abcdefghijklmno"},
      {"home", {keys::home}, "abcdefghij", 71, "abcdefghijklmno"},
      {"home, then right past the row", std::vector{keys::home} + std::vector<Key>(10, keys::right),
       "bcdefghijk", 80, "abcdefghijklmno"},
      {"left to the first shown, then one more", std::vector<Key>(10, keys::left), "fghijklmno", 71,
       "abcdefghijklmno"},
      {"backspaces at the end bring the start back", std::vector<Key>(8, Key::of(8)), "abcdefg   ",
       78, "abcdefg"},
      {"typed in the middle", std::vector{keys::home, keys::right} + text("XY"), "aXYbcdefgh", 74,
       "aXYbcdefghijklmno"},
      {"escape clears it all", {Key::of(keys::escape)}, "          ", 71, ""},
  };
  for (const ScrollCase& c : cases) {
    TextScreen screen;
    Keyboard keyboard;
    for (const Key key : text("abcdefghijklmno") + c.script) keyboard.deliver(key);
    // Runs once the whole script has been handled and lineInput waits for more, which is the
    // moment to look at the unfinished line. Delivering Enter then ends the wait; without it the
    // pump would be called again and again.
    keyboard.pump = [&](Keyboard& k, Wait) {
      EXPECT_EQ(screen.rowText(1).substr(0, 70), prompt) << c.name;
      EXPECT_EQ(screen.rowText(1).substr(70), c.shown) << c.name;
      EXPECT_EQ(screen.trimmedRow(2), "") << c.name << ": nothing spills onto row 2";
      EXPECT_EQ(screen.row(), 1) << c.name;
      EXPECT_EQ(screen.column(), c.cursorColumn) << c.name;
      k.deliver(enter);
    };
    EXPECT_EQ(lineInput(screen, keyboard, prompt), c.answer) << c.name;
  }
}

TEST(LineInput, ThePromptStandsAtTheCursorInTheColoursInForce) {
  Outcome outcome;
  outcome.screen.write(std::string(80, '#'));
  outcome.screen.locate(1, 10);
  outcome.screen.setColours(0, 7);
  Keyboard keyboard;
  for (const Key key : text("ab") + std::vector{Key::of(8), enter}) keyboard.deliver(key);
  EXPECT_EQ(lineInput(outcome.screen, keyboard, "? "), "a");
  // Nine old cells, then the prompt, 'a' and the blank left by the deleted 'b', then 67 old cells,
  // 80 in all. The row beyond what was typed is not cleared.
  EXPECT_EQ(outcome.screen.rowText(1), std::string(9, '#') + "? a " + std::string(67, '#'));
  // Each digit is one cell's colour. The new colours cover exactly four cells, the erased one
  // included.
  EXPECT_EQ(outcome.screen.foregroundRow(1), std::string(9, '7') + "0000" + std::string(67, '7'));
  EXPECT_EQ(outcome.screen.backgroundRow(1), std::string(9, '0') + "7777" + std::string(67, '0'));
}

TEST(LineInput, TheCursorFollowsTheEditPointAndIsShownWhileTyping) {
  TextScreen screen;
  Keyboard keyboard;
  std::vector<std::string> seen;
  std::vector<Key> script = text("abc") + std::vector{keys::left, keys::home, enter};
  std::size_t next = 0;
  keyboard.pump = [&](Keyboard& k, Wait) {
    seen.push_back(std::to_string(screen.column()) + (screen.cursorVisible() ? "+" : "-"));
    // One key at a time, so the column is noted before each key is handled. The script's last key
    // is Enter, which stops the reading before next runs past the end.
    k.deliver(script[next++]);
  };
  EXPECT_EQ(lineInput(screen, keyboard, "> "), "abc");
  // The prompt takes two columns, so typing starts in column 3 and three letters lead to 6; Left
  // gives 5 and Home goes back to 3, not to column 1.
  EXPECT_EQ(seen, (std::vector<std::string>{"3+", "4+", "5+", "6+", "5+", "3+"}));
  EXPECT_FALSE(screen.cursorVisible());
}

TEST(LineInput, AFullRowKeepsTheCursorOnItsLastColumn) {
  TextScreen screen;
  Keyboard keyboard;
  for (const Key key : text(std::string(80, 'y'))) keyboard.deliver(key);
  keyboard.pump = [&](Keyboard& k, Wait) {
    // The 80 letters fill the row and leave no column for a cursor after them. It has to stay in
    // column 80 and must not wrap to row 4 before Enter.
    EXPECT_EQ(screen.row(), 3);
    EXPECT_EQ(screen.column(), 80);
    k.deliver(enter);
  };
  // The start position must be set before lineInput is called, since the line begins at the
  // cursor; the keys queued earlier have not been read yet.
  screen.locate(3, 1);
  EXPECT_EQ(lineInput(screen, keyboard, ""), std::string(80, 'y'));
  EXPECT_EQ(screen.row(), 4);
}

}  // namespace
}  // namespace tavo
