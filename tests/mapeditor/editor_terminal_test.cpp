// tavoedit in a real terminal: a tmux pane of 80 x 25.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo {
namespace {

using testing::eventually;
using testing::fileText;

const std::string helpLine = "KARTTEGNER - TAB = Lagre            Enter = Hente fil.";
const std::string program = std::string(TAVO_BIN_DIR) + "/tavoedit";

// Runs the editor with `arguments` in a pane, noting the terminal settings before and after it
// and its exit status.
struct EditorPane {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  testing::TmuxPane pane;

  explicit EditorPane(const std::string& arguments = "", const std::string& term = "xterm-256color")
      : pane(folder.path(),
             "stty -g > before.txt\n" + testing::shellQuoted(program) + " " + arguments +
                 "\necho $? > status.txt\nstty -g > after.txt",
             term) {}

  bool started() { return pane.waitForRow(25, helpLine); }
  // The exit status once the program has ended, or "" when it never did.
  std::string status() {
    const bool ended = eventually([&] {
      const std::string text = fileText(folder.path() / "after.txt");
      return !text.empty() && text.back() == '\n';
    });
    if (!ended) return "";
    std::string text = fileText(folder.path() / "status.txt");
    if (!text.empty()) text.pop_back();
    return text;
  }
  bool terminalGivenBack() {
    return fileText(folder.path() / "before.txt") == fileText(folder.path() / "after.txt");
  }
};

TEST(EditorTerminal, ShowsTheMapMovesSavesAndGivesTheTerminalBack) {
  EditorPane run;
  ASSERT_TRUE(run.started()) << run.pane.dump();
  EXPECT_EQ(run.pane.row(1), std::string(80, '0'));
  EXPECT_EQ(run.pane.row(23), std::string(80, '0'));
  EXPECT_EQ(run.pane.row(24), "");
  EXPECT_EQ(run.pane.cursor(), "1,1");

  run.pane.sendKeys({"Right"});
  ASSERT_TRUE(run.pane.waitForRow(24, "Posisjon:  2")) << run.pane.dump();
  EXPECT_EQ(run.pane.cursor(), "1,2");
  run.pane.sendKeys({"Down", "Down"});
  ASSERT_TRUE(run.pane.waitForRow(24, "Posisjon:  162")) << run.pane.dump();
  EXPECT_EQ(run.pane.cursor(), "3,2");
  run.pane.sendKeys({"Left", "Left"});
  ASSERT_TRUE(run.pane.waitForRow(24, "Posisjon:  160")) << run.pane.dump();
  EXPECT_EQ(run.pane.cursor(), "2,80");
  run.pane.sendText("5");
  ASSERT_TRUE(run.pane.waitForRow(24, "Posisjon:  161")) << run.pane.dump();
  EXPECT_EQ(run.pane.row(2), std::string(79, '0') + "5");
  EXPECT_EQ(run.pane.cursor(), "3,1");

  run.pane.sendKeys({"Tab"});
  ASSERT_TRUE(run.pane.waitForText("Navn p\xC3\xA5 fil som skal lagres:")) << run.pane.dump();
  // The name is typed with a letter outside ASCII: the file system gets it in the terminal's
  // encoding, UTF-8 here.
  run.pane.sendText("kart\xC3\xB8");
  ASSERT_TRUE(run.pane.waitForText("lagres: kart\xC3\xB8")) << run.pane.dump();
  run.pane.sendKeys({"Enter"});
  const std::filesystem::path saved = run.folder.path() / "kart\xC3\xB8";
  ASSERT_TRUE(eventually([&] { return fileText(saved).size() == 1840; })) << run.pane.dump();
  EXPECT_EQ(fileText(saved), std::string(159, '0') + "5" + std::string(1680, '0'));
  ASSERT_TRUE(run.pane.waitForRow(24, "Posisjon:  161")) << run.pane.dump();
  EXPECT_EQ(run.pane.row(1), std::string(80, '0'));
  EXPECT_EQ(run.pane.row(25), "");
  EXPECT_EQ(run.pane.cursor(), "3,1");

  run.pane.sendKeys({"Escape"});
  EXPECT_EQ(run.status(), "0");
  EXPECT_TRUE(run.terminalGivenBack());
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(run.pane.row(row).find("Posisjon"), std::string::npos);
}

TEST(EditorTerminal, EnterLoadsAMapAndPutsTheCursorHome) {
  EditorPane run;
  std::ofstream(run.folder.path() / "lite") << std::string(80, '3') << "1234";
  ASSERT_TRUE(run.started()) << run.pane.dump();
  run.pane.sendKeys({"Down", "Right"});
  ASSERT_TRUE(run.pane.waitForRow(24, "Posisjon:  82")) << run.pane.dump();
  run.pane.sendKeys({"Enter"});
  ASSERT_TRUE(run.pane.waitForText("Navn p\xC3\xA5 fil som skal hentes:")) << run.pane.dump();
  run.pane.sendText("lite");
  run.pane.sendKeys({"Enter"});
  ASSERT_TRUE(run.pane.waitForRow(24, "Posisjon:  1")) << run.pane.dump();
  EXPECT_EQ(run.pane.row(1), std::string(80, '3'));
  EXPECT_EQ(run.pane.row(2), "1234");
  EXPECT_EQ(run.pane.row(25), "");
  EXPECT_EQ(run.pane.cursor(), "1,1");
  run.pane.sendKeys({"Escape"});
  EXPECT_EQ(run.status(), "0");
}

TEST(EditorTerminal, LcdColoursTheScreenBlackOnLightGrey) {
  // An eight-colour terminal makes the colour codes plain: black 30, light grey background 47.
  EditorPane run("lcd", "screen");
  ASSERT_TRUE(run.started()) << run.pane.dump();
  // tmux shows a colour code only where the colours change: the two codes before the first cell
  // and none after them mean that all 25 rows are black on light grey.
  const std::vector<std::string> rows = run.pane.rows(testing::WithColours::yes);
  EXPECT_EQ(rows[0], "\x1b[30m\x1b[47m" + std::string(80, '0')) << run.pane.dump();
  std::size_t codes = 0;
  for (const std::string& row : rows)
    codes += static_cast<std::size_t>(std::count(row.begin(), row.end(), '\x1b'));
  EXPECT_EQ(codes, 2u) << run.pane.dump();

  EditorPane plain("", "screen");
  ASSERT_TRUE(plain.started());
  const std::string plainTop = plain.pane.rows(testing::WithColours::yes)[0];
  EXPECT_EQ(plainTop.find("47m"), std::string::npos) << plainTop;
  run.pane.sendKeys({"Escape"});
  plain.pane.sendKeys({"Escape"});
  EXPECT_EQ(run.status(), "0");
  EXPECT_EQ(plain.status(), "0");
}

TEST(EditorTerminal, AnEmptyFileNameLeavesTheReportReadable) {
  EditorPane run;
  ASSERT_TRUE(run.started()) << run.pane.dump();
  run.pane.sendKeys({"Tab"});
  ASSERT_TRUE(run.pane.waitForText("Navn p\xC3\xA5 fil som skal lagres:")) << run.pane.dump();
  run.pane.sendKeys({"Enter"});
  EXPECT_EQ(run.status(), "1");
  EXPECT_TRUE(run.terminalGivenBack());
  EXPECT_TRUE(run.pane.waitForText("En feil oppstod i programmet. Kode: 52")) << run.pane.dump();
  // On the normal screen, which was empty before the editor started: the message on a row of its
  // own and the empty line after it.
  EXPECT_EQ(run.pane.row(1), "En feil oppstod i programmet. Kode: 52") << run.pane.dump();
  EXPECT_EQ(run.pane.row(2), "") << run.pane.dump();
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(run.pane.row(row).find("KARTTEGNER"), std::string::npos);
}

TEST(EditorTerminal, CtrlCEndsAtOnceWithoutSaving) {
  EditorPane run;
  ASSERT_TRUE(run.started()) << run.pane.dump();
  run.pane.sendText("77");
  ASSERT_TRUE(run.pane.waitForRow(24, "Posisjon:  3")) << run.pane.dump();
  run.pane.sendKeys({"C-c"});
  EXPECT_EQ(run.status(), "130");
  EXPECT_TRUE(run.terminalGivenBack());
}

TEST(EditorTerminal, HelpOptionWritesThreeLinesWithoutTheFullScreen) {
  for (const std::string option : {"/?", "  /?"}) {
    const std::string output =
        testing::commandOutput(testing::shellQuoted(program) + " " + testing::shellQuoted(option) +
                               " </dev/null; echo status $?");
    EXPECT_EQ(output, "Karttegner for TAVO.\n\nav Lidvang.\nstatus 0\n") << option;
  }
  // --help lists the options instead, also without the full screen.
  const std::string output =
      testing::commandOutput(testing::shellQuoted(program) + " --help </dev/null; echo status $?");
  EXPECT_TRUE(output.starts_with("Usage: tavoedit [LCD | /?]\n")) << output;
  EXPECT_TRUE(output.ends_with("\nstatus 0\n")) << output;
}

}  // namespace
}  // namespace tavo
