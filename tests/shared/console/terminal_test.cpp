// The terminal mirror in a real terminal, through the console demo in a tmux pane.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shared/console/terminalpane.h"

namespace tavo {
namespace {

// The demo with its standard output in a file, as a shell command.
std::string shellQuotedDemo() {
  return testing::shellQuoted(
      testing::shellQuoted(std::string(TAVO_BIN_DIR) + "/tavo_console_demo") + " > stdout.txt");
}

using testing::demoPane;
using testing::PaneSize;
using testing::TempFolder;
using testing::TmuxPane;
using testing::WithColours;

const std::string glyphRow =
    "Gr\xC3\xB8nn \xC3\xA5 \xE2\x98\xBA\xE2\x98\xBB\xE2\x99\xA5 "
    "\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88";

struct ColourCase {
  const char* term;
  std::vector<std::string> firstRow;
  std::vector<std::string> secondRow;
};

TEST(Terminal, ShowsCodePageGlyphsInTheTerminalsColours) {
  const ColourCase cases[] = {
      // Yellow on blue and white on brown as the colour cube's nearest indexes.
      {"tmux-256color", {"\033[38;5;227m", "\033[48;5;19m"}, {"\033[38;5;231m", "\033[48;5;130m"}},
      // Eight colours: the bright foreground in bold; brown is the terminal's yellow.
      {"screen", {"\033[1m", "\033[33m", "\033[44m"}, {"\033[1m", "\033[43m"}},
  };
  for (const ColourCase& c : cases) {
    TempFolder folder;
    TmuxPane pane = demoPane(folder, c.term);
    ASSERT_TRUE(pane.waitForRow(1, glyphRow)) << c.term;
    EXPECT_EQ(pane.row(2), "brown") << c.term;
    const std::vector<std::string> rows = pane.rows(WithColours::yes);
    for (const std::string& sequence : c.firstRow) {
      EXPECT_NE(rows[0].substr(0, rows[0].find("Gr")).find(sequence), std::string::npos)
          << c.term << " row 1 lacks " << sequence.substr(1) << " in " << rows[0].substr(1, 40);
    }
    for (const std::string& sequence : c.secondRow) {
      EXPECT_NE(rows[1].substr(0, rows[1].find("brown")).find(sequence), std::string::npos)
          << c.term << " row 2 lacks " << sequence.substr(1) << " in " << rows[1].substr(1, 40);
    }
    // The demo shows its cursor at row 10, column 5, on the alternate screen.
    EXPECT_EQ(pane.format("#{cursor_y},#{cursor_x} #{cursor_flag} #{alternate_on}"), "9,4 1 1")
        << c.term;
    pane.sendKeys({"Escape"});
    EXPECT_TRUE(pane.waitForText("status 0")) << c.term;
  }
}

struct KeyCase {
  const char* tmuxKey;
  const char* shown;
};

TEST(Terminal, DecodesExtendedKeysAndCodePageCharacters) {
  const KeyCase cases[] = {
      {"Up", "key 0,72"},
      {"Down", "key 0,80"},
      {"Left", "key 0,75"},
      {"Right", "key 0,77"},
      {"Home", "key 0,71"},
      {"End", "key 0,79"},
      {"PPage", "key 0,73"},
      {"NPage", "key 0,81"},
      {"IC", "key 0,82"},
      {"DC", "key 0,83"},
      {"F2", "key 0,60"},
      {"F10", "key 0,68"},
      {"Enter", "key 13"},
      {"BSpace", "key 8"},
      {"C-h", "key 8"},
      {"Tab", "key 9"},
      {"Space", "key 32"},
      {"a", "key 97"},
      // Alt with a key is that key with Alt, an extended key, never Esc and the key.
      {"M-x", "key 0,45"},
      {"M-s", "key 0,31"},
      {"M-Enter", "key 0,28"},
      // Shift leaves the cursor keys as they are; Ctrl makes keys of their own.
      {"S-Up", "key 0,72"},
      {"S-Left", "key 0,75"},
      {"C-Up", "key 0,141"},
      {"C-Down", "key 0,145"},
      {"C-Left", "key 0,115"},
      {"C-Right", "key 0,116"},
      {"M-Up", "key 0,152"},
      {"S-F1", "key 0,84"},
      {"C-F1", "key 0,94"},
  };
  // tmux's own description, and one that lacks the keys tmux sends for Home and End.
  for (const char* term : {"tmux-256color", "xterm-256color"}) {
    TempFolder folder;
    TmuxPane pane = demoPane(folder, term);
    ASSERT_TRUE(pane.waitForRow(1, glyphRow)) << term;
    for (const KeyCase& c : cases) {
      pane.sendKeys({c.tmuxKey});
      EXPECT_TRUE(pane.waitForRow(3, c.shown))
          << term << " " << c.tmuxKey << " shows " << pane.row(3);
      // A marker between keys, so that two equal codes in a row are told apart.
      pane.sendKeys({"z"});
      ASSERT_TRUE(pane.waitForRow(3, "key 122")) << term << " after " << c.tmuxKey;
    }
    pane.sendText("\xC3\xB8");
    EXPECT_TRUE(pane.waitForRow(3, "key 155")) << term;
    pane.sendText("\xC3\x85");
    EXPECT_TRUE(pane.waitForRow(3, "key 143")) << term;
    pane.sendKeys({"F1"});
    EXPECT_TRUE(pane.waitForRow(4, "F1 1")) << term;
    EXPECT_EQ(pane.row(3), "key 143") << term << ": F1 is an event, not a key";
    // Asked to, the space bar raises the F1 event instead of arriving as a key.
    pane.sendKeys({"s"});
    ASSERT_TRUE(pane.waitForRow(3, "key 115")) << term;
    pane.sendKeys({"Space"});
    EXPECT_TRUE(pane.waitForRow(4, "F1 2")) << term;
    EXPECT_EQ(pane.row(3), "key 115") << term;
    pane.sendKeys({"Escape"});
    EXPECT_TRUE(pane.waitForText("status 0")) << term;
  }
}

struct WayOut {
  const char* name;
  const char* action;  // "keys:<tmux keys>" or "signal:<name>"
  const char* status;
};

TEST(Terminal, GivesTheTerminalBackOnEveryWayOut) {
  const WayOut cases[] = {
      {"Esc", "keys:Escape", "status 0"},       {"failure", "keys:f", "status 1"},
      {"Ctrl-C", "keys:C-c", "status 130"},     {"SIGINT", "signal:INT", "status 130"},
      {"SIGTERM", "signal:TERM", "status 143"}, {"SIGHUP", "signal:HUP", "status 129"},
      {"SIGQUIT", "signal:QUIT", "status 131"}, {"crash", "keys:k", "status 134"},
  };
  for (const WayOut& c : cases) {
    TempFolder folder;
    TmuxPane pane = demoPane(folder);
    ASSERT_TRUE(pane.waitForRow(1, glyphRow)) << c.name;
    const std::string action = c.action;
    if (action.starts_with("keys:")) {
      pane.sendKeys({action.substr(5)});
    } else {
      testing::commandOutput("kill -" + action.substr(7) + " " + testing::demoPid(folder));
    }
    ASSERT_TRUE(pane.waitForText(c.status)) << c.name << ": " << pane.row(1);
    ASSERT_TRUE(testing::eventually([&] { return !folder.read("stty.after").empty(); })) << c.name;
    EXPECT_EQ(folder.read("stty.after"), folder.read("stty.before")) << c.name;
    EXPECT_EQ(pane.format("#{cursor_flag} #{alternate_on}"), "1 0") << c.name;
    EXPECT_EQ(pane.rows()[0].find("Gr\xC3\xB8nn"), std::string::npos)
        << c.name << ": the demo's screen stayed";
  }
}

// A full repaint would send every one of the 2000 cells; one changed cell is a cursor move, its
// colours and its character.
TEST(Terminal, AFrameSendsOnlyTheChangedCells) {
  TempFolder folder;
  TmuxPane pane = demoPane(folder);
  ASSERT_TRUE(pane.waitForRow(1, glyphRow));
  pane.sendKeys({"n"});
  ASSERT_TRUE(pane.waitForText("frame bytes "));
  const std::string shown = pane.row(5);
  const int bytes = std::stoi(shown.substr(shown.find("bytes ") + 6));
  EXPECT_GT(bytes, 0);
  EXPECT_LT(bytes, 80) << shown;
  EXPECT_EQ(pane.rows()[19].substr(39, 1), "#");
  pane.sendKeys({"Escape"});
  EXPECT_TRUE(pane.waitForText("status 0"));
}

TEST(Terminal, KeepsTheFailureMessageAfterExit) {
  TempFolder folder;
  TmuxPane pane = demoPane(folder);
  ASSERT_TRUE(pane.waitForRow(1, glyphRow));
  pane.sendKeys({"f"});
  ASSERT_TRUE(pane.waitForText("status 1"));
  EXPECT_EQ(pane.row(1), "En feil oppstod. Kode: 53 (\xC3\xB8\xC3\xA5)");
  EXPECT_EQ(pane.row(2), "status 1");
}

TEST(Terminal, ASmallTerminalSaysSoAndTakesOnlyEscAndF1) {
  TempFolder folder;
  TmuxPane pane = demoPane(folder, "tmux-256color", PaneSize{60, 20});
  ASSERT_TRUE(pane.waitForRow(1, "need 80 x 25, have 60 x 20"));
  pane.sendKeys({"x F1"});
  pane.resize(PaneSize{80, 25});
  ASSERT_TRUE(pane.waitForRow(4, "F1 1"));
  EXPECT_EQ(pane.row(1), glyphRow);
  EXPECT_EQ(pane.row(2), "brown");
  EXPECT_EQ(pane.row(3), "") << "a key typed while the terminal was too small came through";
  pane.resize(PaneSize{70, 25});
  ASSERT_TRUE(pane.waitForRow(1, "need 80 x 25, have 70 x 25"));
  pane.sendKeys({"Escape"});
  EXPECT_TRUE(pane.waitForText("status 0"));
}

// A paste while the program works: the key queue fills up to its limit and drops the rest, as a
// PC's keyboard buffer does. F1, which never queues, marks the paste's end.
TEST(Terminal, APasteWhileWorkingFillsTheKeyQueueAndNoMore) {
  TempFolder folder;
  TmuxPane pane = demoPane(folder);
  ASSERT_TRUE(pane.waitForRow(1, glyphRow));
  pane.sendKeys({"b"});
  ASSERT_TRUE(pane.waitForRow(5, "queued 0"));
  folder.make("paste.txt", std::string(std::size_t{1} << 16, 'x'));
  pane.paste(folder.file("paste.txt"));
  // Once one shows, every key before it was read. One that comes while the keys are still on
  // their way in a crowd may be dropped with them, so it is pressed until one shows.
  ASSERT_TRUE(testing::eventually([&] {
    pane.sendKeys({"F1"});
    return pane.rowStartsWith(4, "F1 ");
  })) << pane.dump();
  EXPECT_EQ(pane.row(5), "queued 4096");
  folder.make("demo.go", "");
  ASSERT_TRUE(pane.waitForRow(5, "took 4096, last key 120")) << pane.dump();
  pane.sendKeys({"Escape"});
  EXPECT_TRUE(pane.waitForText("status 0"));
}

// The notice of a small terminal takes Space as it takes F1 where Space opens the console.
TEST(Terminal, SpaceOnTheSmallTerminalsNoticeRaisesF1WhereAsked) {
  TempFolder folder;
  TmuxPane pane = demoPane(folder);
  ASSERT_TRUE(pane.waitForRow(1, glyphRow));
  pane.sendKeys({"s"});
  ASSERT_TRUE(pane.waitForRow(3, "key 115"));
  pane.resize(PaneSize{60, 20});
  ASSERT_TRUE(pane.waitForRow(1, "need 80 x 25, have 60 x 20"));
  pane.sendKeys({"x Space"});
  pane.resize(PaneSize{80, 25});
  ASSERT_TRUE(pane.waitForRow(4, "F1 1")) << pane.dump();
  EXPECT_EQ(pane.row(3), "key 115") << "a key typed while the terminal was too small came through";
  pane.sendKeys({"Escape"});
  EXPECT_TRUE(pane.waitForText("status 0"));
}

// The underline cursor goes to the terminal through the session's own descriptor while the
// program runs, and the terminal's own shape comes back at the end; standard output, here a
// file, never gets any of it.
TEST(Terminal, ShapesTheCursorOnTheTerminalOnlyAndGivesItsShapeBack) {
  TempFolder folder;
  TmuxPane pane(folder.path(),
                "script -qfec " + shellQuotedDemo() + " typescript.bin\necho \"status $?\"");
  ASSERT_TRUE(pane.waitForRow(1, glyphRow)) << pane.dump();
  ASSERT_TRUE(testing::eventually([&] {
    return folder.read("typescript.bin").find("\033[4 q") != std::string::npos;
  })) << "no underline cursor while the demo runs";
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(pane.waitForText("status 0"));
  const std::string sent = folder.read("typescript.bin");
  EXPECT_GT(sent.rfind("\033[0 q"), sent.rfind("\033[4 q"))
      << "the terminal's own shape is not given back";
  EXPECT_EQ(folder.read("stdout.txt"), "");
}

}  // namespace
}  // namespace tavo
