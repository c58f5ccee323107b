// The ways out of tavoedit in a real terminal, and what each leaves: the ways the user did not
// ask for (the error report, the terminal closed or the program terminated) save a changed map
// to tavoedit-redning.kart and say so; the user's own ways (Esc, Ctrl-C) and an unchanged map
// save nothing.

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>

#include "tests/reliability/faultcase.h"

namespace tavo::reliability {
namespace {

namespace fs = std::filesystem;

const std::string report52 = "En feil oppstod i programmet. Kode: 52";
const std::string rescueFile = "tavoedit-redning.kart";

using Ending = std::function<void(TmuxPane&, int pid)>;

Ending emptyNameToSave() {
  return [](TmuxPane& pane, int) {
    pane.sendKeys({"Tab"});
    ASSERT_TRUE(pane.waitForRowStart(1, "Navn p\xC3\xA5 fil som skal lagres:")) << pane.dump();
    pane.sendKeys({"Enter"});
  };
}
Ending signal(int number) {
  return [number](TmuxPane&, int pid) { ::kill(pid, number); };
}
Ending keys(const std::string& name) {
  return [name](TmuxPane& pane, int) { pane.sendKeys({name}); };
}

struct WayOut {
  std::string name;
  std::string typed;  // typed on the map before the way out
  Ending ending;
  int status = 0;
  std::string rescuedAs;          // the rescue file's name, "" when none may be written
  std::vector<std::string> rows;  // the normal screen's first rows afterwards
  Needs needs = Needs::nothing;
  // Prepares the folder the editor runs in ("" for the case's folder itself).
  std::function<std::string(FaultFolder&)> prepare = [](FaultFolder&) { return std::string(); };
};

std::ostream& operator<<(std::ostream& out, const WayOut& way) { return out << way.name; }

std::string withEarlierRescue(FaultFolder& scratch) {
  writeFile(scratch / rescueFile, "earlier");
  return "";
}

// A folder that nobody may write into: the rescue cannot be made there.
std::string closedFolder(FaultFolder& scratch) {
  fs::create_directory(scratch / "laast");
  fs::permissions(scratch / "laast",
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  return "laast";
}

const WayOut waysOut[] = {
    {"ErrorReportAfterAChange",
     "12",
     emptyNameToSave(),
     1,
     rescueFile,
     {report52, "Kartet er lagret i tavoedit-redning.kart", ""}},
    {"ErrorReportWithAnEarlierRescueThere",
     "12",
     emptyNameToSave(),
     1,
     "tavoedit-redning-1.kart",
     {report52, "Kartet er lagret i tavoedit-redning-1.kart", ""},
     Needs::nothing,
     withEarlierRescue},
    {"ErrorReportOfAnUnchangedMap", "", emptyNameToSave(), 1, "", {report52, ""}},
    {"ErrorReportWhenTheRescueFails",
     "12",
     emptyNameToSave(),
     1,
     "",
     {report52, "Kartet kunne ikke lagres.", ""},
     Needs::nobody,
     closedFolder},
    {"TerminatedAfterAChange",
     "3",
     signal(SIGTERM),
     143,
     rescueFile,
     {"Kartet er lagret i tavoedit-redning.kart"}},
    {"HangUpAfterAChange",
     "3",
     signal(SIGHUP),
     129,
     rescueFile,
     {"Kartet er lagret i tavoedit-redning.kart"}},
    {"TerminatedUnchanged", "", signal(SIGTERM), 143, "", {""}},
    {"CtrlCAfterAChange", "3", keys("C-c"), 130, "", {""}},
    {"EscAfterAChange", "3", keys("Escape"), 0, "", {""}},
};

class EditorWayOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(EditorWayOut, RescuesAChangedMapOnlyWhenTheUserDidNotAskToEnd) {
  const WayOut& way = GetParam();
  if (!available(way.needs)) GTEST_SKIP() << "needs root and the user nobody";
  FaultFolder scratch;
  const std::string sub = way.prepare(scratch);
  const fs::path folder = sub.empty() ? scratch.path() : scratch / sub;
  const FolderSnapshot before = snapshotOf(folder, {});
  const bool asNobodyUser = way.needs == Needs::nobody;
  const std::string command = (asNobodyUser ? asNobody : "") + shellQuoted(program("tavoedit"));
  const std::string script =
      "cd " + shellQuoted(folder.string()) + "\n" + (asNobodyUser ? "chmod 666 \"$(tty)\"\n" : "") +
      finishedScript("sh -c " + shellQuoted("echo $$ > pid.txt; exec " + command));
  TmuxPane pane(scratch.path(), script);
  pane.allowWaitsOf(longDeadline);
  ASSERT_TRUE(pane.waitForRow(25, editorHelpLine)) << pane.dump();
  const int pid = std::atoi(fileText(folder / "pid.txt").c_str());
  if (!way.typed.empty()) {
    pane.sendText(way.typed);
    const std::string position = "Posisjon:  " + std::to_string(way.typed.size() + 1);
    ASSERT_TRUE(pane.waitForRow(24, position)) << pane.dump();
  }

  way.ending(pane, pid);
  ASSERT_TRUE(waitForExit(folder)) << pane.dump();
  EXPECT_EQ(exitStatus(folder), way.status);
  EXPECT_FALSE(pane.onAlternateScreen());
  if (!way.rows.front().empty()) {
    ASSERT_TRUE(pane.waitForText(way.rows.front())) << pane.dump();
  }
  for (std::size_t row = 0; row < way.rows.size(); ++row) {
    EXPECT_EQ(pane.row(static_cast<int>(row) + 1), way.rows[row])
        << "row " << row + 1 << pane.dump();
  }
  const std::set<std::string> ownFiles = {"pid.txt", "exit.txt", "exit.tmp"};
  std::set<std::string> mayAppear = ownFiles;
  if (!way.rescuedAs.empty()) mayAppear.insert(way.rescuedAs);
  EXPECT_EQ(changesBetween(before, snapshotOf(folder, {}), mayAppear), "");
  if (!way.rescuedAs.empty()) {
    const std::string map = way.typed + std::string(1840 - way.typed.size(), '0');
    EXPECT_EQ(fileText(folder / way.rescuedAs), map);
  }
}

INSTANTIATE_TEST_SUITE_P(WaysOut, EditorWayOut, ::testing::ValuesIn(waysOut),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace tavo::reliability
