// tavo in a real terminal: a detached 80 x 25 tmux pane on a tmux server of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo {
namespace {

using testing::eventually;
using testing::fileText;
using testing::shellQuoted;
using testing::TmuxPane;

// A terminal without background colour erase, so that capture-pane reports the colour of every
// blank the program draws.
const std::string term = "screen";

const std::string menuLine = "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";

// The number after "Syklus nr." on row 24, or 0 while none is shown.
int shownCycle(TmuxPane& pane) {
  const std::string line = pane.row(24);
  const std::string label = "Syklus nr.";
  if (line.rfind(label, 0) != 0) return 0;
  return std::atoi(line.c_str() + label.size());
}

TEST(Terminal, EmptyMapThenCyclesCountUpUntilTheConsoleEndsTheRun) {
  testing::TempFolder folder;
  const std::string tavo = std::string(TAVO_BIN_DIR) + "/tavo";
  TmuxPane pane(folder.path(),
                "stty -g > before.txt\n" + shellQuoted(tavo) +
                    "\necho $? > status.txt\nstty -g > after.tmp\nmv after.tmp after.txt\n",
                term);

  ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; })) << pane.row(24);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(pane.row(row), "") << "row " << row;
  // Blanks on blue: the map's first row sets background 4 (blue on an 8-colour terminal) for
  // 80 blanks, and the rows below continue in it.
  const std::string coloured = pane.rows(testing::WithColours::yes)[0];
  EXPECT_NE(coloured.find("\x1b[44m" + std::string(80, ' ')), std::string::npos) << coloured;

  pane.sendKeys({"f"});
  int first = 0;
  ASSERT_TRUE(eventually([&] { return (first = shownCycle(pane)) > 0; })) << pane.row(24);
  ASSERT_TRUE(eventually([&] { return shownCycle(pane) > first; })) << pane.row(24);
  EXPECT_NE(pane.row(24).find("Antall individer: 0"), std::string::npos) << pane.row(24);

  pane.sendKeys({"F1"});
  ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; })) << pane.row(24);
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(folder.path() / "after.txt"); }));
  EXPECT_EQ(fileText(folder.path() / "status.txt"), "0\n");
  EXPECT_EQ(fileText(folder.path() / "after.txt"), fileText(folder.path() / "before.txt"));
}

TEST(Terminal, SecondSimulatorInTheSameFolderReportsFailure55AndTouchesNoFile) {
  testing::TempFolder folder;
  const std::string tavo = shellQuoted(std::string(TAVO_BIN_DIR) + "/tavo");
  TmuxPane first(folder.path(), tavo + "\necho $? > first.txt\n", term);
  ASSERT_TRUE(eventually([&] { return first.row(24) == menuLine; })) << first.row(24);
  const std::string current = fileText(folder.path() / "currdna.dnm");
  const std::string next = fileText(folder.path() / "newdna.dnm");

  TmuxPane second(folder.path(), tavo + "\necho $? > second.tmp\nmv second.tmp second.txt\n", term);
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(folder.path() / "second.txt"); }));
  EXPECT_EQ(fileText(folder.path() / "second.txt"), "1\n");
  ASSERT_TRUE(eventually([&] { return second.row(1).find("Feilkode: 55") != std::string::npos; })) << second.row(1);
  EXPECT_EQ(second.row(1), "En feil oppstod i programmet. Feilkode: 55");
  EXPECT_EQ(fileText(folder.path() / "currdna.dnm"), current);
  EXPECT_EQ(fileText(folder.path() / "newdna.dnm"), next);

  first.sendKeys({"Escape"});
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(folder.path() / "first.txt"); }));
}

}  // namespace
}  // namespace tavo
