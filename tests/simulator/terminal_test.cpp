// tavo in a real terminal: a detached 80 x 25 tmux pane on a tmux server of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/basictypes.h"
#include "simulator/core/statusimage.h"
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

const std::string menuLine =
    "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";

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
  ASSERT_TRUE(eventually([&] { return second.row(1).find("Feilkode: 55") != std::string::npos; }))
      << second.row(1);
  EXPECT_EQ(second.row(1), "En feil oppstod i programmet. Feilkode: 55");
  EXPECT_EQ(fileText(folder.path() / "currdna.dnm"), current);
  EXPECT_EQ(fileText(folder.path() / "newdna.dnm"), next);

  first.sendKeys({"Escape"});
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(folder.path() / "first.txt"); }));
}

// A seeded run in the terminal: gress.cel at row 12, column 40, the log on, then forty single
// steps with N typed ahead. The keys wait in the queue, so the same keys give the same cycles
// however fast the terminal is, and the same seed must give the same log.
std::string seededRunLog(const std::string& seed) {
  testing::TempFolder folder;
  std::filesystem::copy_file(std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel",
                             folder.path() / "gress.cel");
  const std::string tavo = shellQuoted(std::string(TAVO_BIN_DIR) + "/tavo");
  TmuxPane pane(folder.path(),
                tavo + " --seed " + seed + "\necho $? > status.tmp\nmv status.tmp status.txt\n",
                term);
  EXPECT_TRUE(eventually([&] { return pane.row(24) == menuLine; })) << pane.row(24);
  pane.sendKeys(
      {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"});
  for (int step = 0; step < 39; ++step) pane.sendKeys({"Right"});
  pane.sendText("c");
  EXPECT_TRUE(pane.waitForRowStart(1, "Filnavn:")) << pane.dump();
  pane.sendText("gress.cel");
  pane.sendKeys({"Enter"});
  pane.sendText("s");
  EXPECT_TRUE(pane.waitForRowStart(1, "Statistikkfil:")) << pane.dump();
  pane.sendText("logg.txt");
  pane.sendKeys({"Enter"});
  pane.sendText(std::string(40, 'n'));
  const auto loggedLines = [&] {
    const std::string log = fileText(folder.path() / "logg.txt");
    return std::count(log.begin(), log.end(), '\n');
  };
  EXPECT_TRUE(eventually([&] { return pane.row(24) == menuLine && loggedLines() >= 40 * 12; }))
      << pane.dump();
  pane.sendKeys({"Escape"});
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(folder.path() / "status.txt"); }));
  return fileText(folder.path() / "logg.txt");
}

TEST(Terminal, TheSameSeedAndTheSameKeysGiveTheSameRun) {
  const std::string first = seededRunLog("77");
  ASSERT_EQ(std::count(first.begin(), first.end(), '\n'), 40 * 12)
      << "one record for each single step";
  EXPECT_EQ(seededRunLog("77"), first);
  EXPECT_NE(seededRunLog("78"), first);
}

// A closed terminal is not the user's wish to end: the world is saved before the program goes.
TEST(Terminal, AClosedTerminalRescuesTheWorld) {
  testing::TempFolder folder;
  std::filesystem::copy_file(std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel",
                             folder.path() / "gress.cel");
  const std::string tavo = shellQuoted(std::string(TAVO_BIN_DIR) + "/tavo");
  TmuxPane pane(folder.path(), tavo + " --seed 3 2> stderr.txt & echo $! > pid.txt; wait\n", term);
  ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; })) << pane.row(24);
  pane.sendText("c");
  ASSERT_TRUE(pane.waitForRowStart(1, "Filnavn:")) << pane.dump();
  pane.sendText("gress.cel");
  pane.sendKeys({"Enter"});
  pane.sendText("nnn");
  ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; }));
  const std::string pid = fileText(folder.path() / "pid.txt");
  ASSERT_EQ(std::system(("kill -HUP " + pid).c_str()), 0);
  ASSERT_TRUE(
      eventually([&] { return std::filesystem::exists(folder.path() / "tavo-redning.sav"); }));
  EXPECT_TRUE(eventually([&] {
    return fileText(folder.path() / "stderr.txt") == "Verden er lagret i tavo-redning.sav\n";
  })) << fileText(folder.path() / "stderr.txt");
  EXPECT_EQ(fileText(folder.path() / "tavo-redning.sav").size(), std::size_t{1872 * 128 + 18})
      << "with the generator";
}

// At a limited pace each picture stays long enough to be captured whole: the map of cycle c must
// hold the individuals that row 24 of cycle c + 1 counts.
TEST(Terminal, AtALimitedPaceEveryPictureIsOneCycle) {
  testing::TempFolder folder;
  std::filesystem::copy_file(std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel",
                             folder.path() / "gress.cel");
  const std::string tavo = shellQuoted(std::string(TAVO_BIN_DIR) + "/tavo");
  TmuxPane pane(folder.path(), tavo + " --seed 4 --pace 10\n", term);
  ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; })) << pane.row(24);
  pane.sendKeys(
      {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"});
  for (int step = 0; step < 39; ++step) pane.sendKeys({"Right"});
  pane.sendText("c");
  ASSERT_TRUE(pane.waitForRowStart(1, "Filnavn:")) << pane.dump();
  pane.sendText("gress.cel");
  pane.sendKeys({"Enter"});
  pane.sendText("f");
  struct Seen {
    int letters = 0;
    int counted = 0;
  };
  std::map<int, Seen> byCycle;
  // Pairs of consecutive cycles both caught whole, checked as they come.
  int pairs = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (pairs < 5 && std::chrono::steady_clock::now() < end) {
    const std::vector<std::string> rows = pane.rows();
    if (rows != pane.rows() || rows.size() < 24) continue;  // caught while a picture was arriving
    const std::string& status = rows[23];
    if (status.rfind("Syklus nr.", 0) != 0) continue;
    Seen seen;
    seen.counted = std::atoi(status.c_str() + status.find("individer:") + 10);
    for (int row = 0; row < 23; ++row) {
      const std::string& text = rows[std::size_t(row)];
      seen.letters += static_cast<int>(
          std::count_if(text.begin(), text.end(), [](char c) { return c >= 'Q' && c <= 'Z'; }));
    }
    const int cycle = std::atoi(status.c_str() + 10);
    if (!byCycle.emplace(cycle, seen).second) continue;
    if (const auto before = byCycle.find(cycle - 1); before != byCycle.end()) {
      ++pairs;
      EXPECT_EQ(before->second.letters, seen.counted) << "the map of cycle " << cycle - 1;
    }
  }
  EXPECT_GE(pairs, 5) << "enough pictures of consecutive cycles";
  EXPECT_NE(pane.row(25).find("Tempo: 10/s"), std::string::npos) << pane.row(25);
  pane.sendKeys({"F1"});
  ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; }));
  pane.sendKeys({"Escape"});
}

// A world loaded at the largest cycle number cannot count another cycle: the first one ends the
// program with the error report (code 6, Overflow), and the world it rescues loads again.
TEST(Terminal, ACycleAtTheLargestCycleNumberEndsWithAReportAndARescueThatLoads) {
  testing::TempFolder folder;
  World world;
  useMemoryDatabase(world);
  world.cycleNumber = static_cast<double>(largestCycle);
  std::vector<std::uint8_t> image;
  encodeStatus(savedWorldOf(world), image);
  folder.make("top.sav", std::string(image.begin(), image.end()));
  folder.make("e.events", "0 load top.sav\n");
  const std::string tavo = std::string(TAVO_BIN_DIR) + "/tavo";
  TmuxPane pane(folder.path(),
                shellQuoted(tavo) + " --events e.events\necho $? > status.tmp\n" +
                    "mv status.tmp status.txt\n",
                term);
  ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; })) << pane.row(24);
  pane.sendKeys({"f"});
  ASSERT_TRUE(eventually([&] { return folder.exists("status.txt"); })) << pane.row(1);
  EXPECT_EQ(folder.read("status.txt"), "1\n");
  EXPECT_EQ(pane.row(1), "En feil oppstod i programmet. Feilkode: 6");
  std::optional<std::string> rescue;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    if (entry.path().filename().string().rfind("tavo-redning", 0) == 0)
      rescue = entry.path().filename().string();
  ASSERT_TRUE(rescue) << "no rescue file";
  const std::optional<SavedWorld> saved = decodeStatus(testing::bytesOf(folder.read(*rescue)));
  ASSERT_TRUE(saved) << *rescue << " does not load";
  EXPECT_EQ(saved->cycleNumber, static_cast<double>(largestCycle));
}

}  // namespace
}  // namespace tavo
