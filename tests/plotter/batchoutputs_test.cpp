// tavostat on the files of a real tavo batch run: its CSV is plotted as its log is, in every
// form (--csv, --png, the terminal, the window), and what is no statistics log (the run's
// status file) is refused in every form.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "plotter/graphics/font.h"
#include "tests/plotter/runprogram.h"
#include "tests/plotter/screenshot.h"
#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo {
namespace {

using testing::runScript;
using testing::tavostatPath;
using testing::TempFolder;

// Built from the folder the build passes in as TAVO_BIN_DIR; SetUp skips the tests when no program
// stands there.
const std::string tavoPath = std::string(TAVO_BIN_DIR) + "/tavo";

// Gives each test a folder of its own holding the log, the CSV and the status file of one batch
// run. The seed is fixed and the three files come from the same run, so the log and the CSV
// describe the same cycles and their plots can be compared byte for byte or pixel for pixel.
class BatchOutputs : public ::testing::Test {
 protected:
  // A skip or a failed ASSERT in here keeps the test's body from running, so the tests may take
  // run.log, run.csv and run.sav for granted.
  void SetUp() override {
    if (!std::filesystem::exists(tavoPath)) GTEST_SKIP() << tavoPath << " is not built";
    if (!std::filesystem::exists(defaultFontPath)) GTEST_SKIP() << defaultFontPath << " absent";
    std::filesystem::copy_file(std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel",
                               folder_.path() / "gress.cel");
    // Past 620 cycles, so that the plot passes over records as it does in long runs.
    ASSERT_EQ(run(tavoPath + " batch --cycles 700 --seed 11 --cell 12,40=gress.cel --mutation 30 "
                             "--log run.log --csv run.csv --save run.sav --quiet"),
              0);
  }
  // Runs `command` in the folder, its outputs in out.txt and err.txt; gives the status.
  int run(const std::string& command) {
    // Input comes from /dev/null, so a program that asks for something meets the end of input
    // instead of hanging the test. The redirections bind to the last command of `command` only,
    // and they empty out.txt and err.txt on each call, so read those before the next run.
    return runScript("cd " + testing::shellQuoted(folder_.path().string()) + " && " + command +
                     " </dev/null >out.txt 2>err.txt");
  }
  int tavostat(const std::string& arguments) { return run(tavostatPath + " " + arguments); }
  std::string err() const { return folder_.read("err.txt"); }
  TempFolder folder_;
};

TEST_F(BatchOutputs, TheCsvIsWrittenAndDrawnAsTheLogIs) {
  // The batch run's own CSV is the yardstick: converting the log must give it, and converting the
  // CSV must give it back unchanged.
  ASSERT_EQ(tavostat("--csv from-log.csv run.log"), 0) << err();
  ASSERT_EQ(tavostat("--csv from-csv.csv run.csv"), 0) << err();
  EXPECT_EQ(folder_.read("from-log.csv"), folder_.read("run.csv"));
  EXPECT_EQ(folder_.read("from-csv.csv"), folder_.read("run.csv"));
  // With "-" the table goes to standard output, which run() keeps in out.txt.
  ASSERT_EQ(tavostat("--csv - run.csv"), 0) << err();
  EXPECT_EQ(folder_.read("out.txt"), folder_.read("run.csv"));
  for (const std::string fit : {"", "--fit "}) {
    ASSERT_EQ(tavostat(fit + "--png log.png run.log"), 0) << err();
    ASSERT_EQ(tavostat(fit + "--png csv.png run.csv"), 0) << err();
    EXPECT_EQ(folder_.read("csv.png"), folder_.read("log.png")) << fit;
  }
}

// The rows of the terminal's picture, with their colours, once it shows.
std::vector<std::string> terminalPicture(const std::filesystem::path& folder,
                                         const std::string& arguments) {
  // The shell prints status= after the program has ended, so that text on the screen means both
  // that tavostat is done and how it ended. On failure the result is one element, the screen's
  // dump, which cannot pass for a picture.
  testing::TmuxPane pane(
      folder, testing::withoutLeakCheck + tavostatPath + " " + arguments + "; echo status=$?");
  if (!pane.waitForText("X-akse: Tid      Y-akse: Mengde")) return {pane.dump()};
  // Taken before the key is sent, because the key ends the program and its picture goes with it.
  std::vector<std::string> rows = pane.rows(testing::WithColours::yes);
  pane.sendKeys({"q"});
  if (!pane.waitForText("status=0")) return {pane.dump()};
  return rows;
}

TEST_F(BatchOutputs, TheCsvShowsInTheTerminalAsTheLogDoes) {
  if (!testing::commandExists("tmux")) GTEST_SKIP() << "tmux is not installed";
  for (const std::string form : {"--terminal", "--terminal --fit"}) {
    const std::vector<std::string> log = terminalPicture(folder_.path(), form + " run.log");
    // Tells a real screen from the one-element failure result, and shows the dump in that case.
    // Without it, two failures with the same dump would compare as equal.
    ASSERT_GT(log.size(), 20U) << form << "\n" << log.front();
    EXPECT_EQ(terminalPicture(folder_.path(), form + " run.csv"), log) << form;
  }
}

// What the X server shows once the plot's colours show and stay the same for a second: the
// finished plot.
std::vector<std::array<int, 3>> finishedScreen(const std::string& display) {
  // Looks about every 100 ms, at most 300 times. `same` counts looks in a row that equal the one
  // before; a change, or fewer than 8 colours, sets it back to 0. The first look has nothing to
  // equal, so the earliest success is the eleventh look, with ten repeats.
  std::vector<std::array<int, 3>> last;
  int same = 0;
  for (int look = 0; look < 300 && same < 10; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<std::array<int, 3>> now = testing::screenPixels(display);
    const std::set<std::array<int, 3>> colours(now.begin(), now.end());
    same = colours.size() >= 8 && now == last ? same + 1 : 0;
    last = std::move(now);
  }
  // An empty result means the screen did not settle within the 300 looks.
  return same < 10 ? std::vector<std::array<int, 3>>{} : last;
}

TEST_F(BatchOutputs, TheCsvShowsInTheWindowAsTheLogDoes) {
  for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
    if (!testing::commandExists(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const testing::VirtualDisplay display;
  ASSERT_FALSE(display.display().empty()) << "Xvfb did not start";
  std::vector<std::array<int, 3>> logScreen;
  // A key of its own for each window, as the X server may still hold the last one as pressed.
  for (const auto& [log, key] : {std::pair{"run.log", "space"}, std::pair{"run.csv", "q"}}) {
    // The exports stand in the same shell as the background program, so it inherits them. The two
    // variables are unset so that the window opens on the virtual display and not through another
    // video driver.
    std::string show = "export DISPLAY=" + display.display();
    show += "; unset WAYLAND_DISPLAY SDL_VIDEODRIVER; (" + testing::withoutLeakCheck;
    // tavostat runs in the background and its status is written once it ends. If it hangs, timeout
    // stops it after 60 seconds and gives 124, which the check for "0" below does not accept.
    show += "timeout 60 " + tavostatPath + " " + log + "; echo $? >status.txt) & ";
    // Waits in the foreground until the window is visible, so the status that run() gives is this
    // search's, not tavostat's.
    show += "timeout 60 xdotool search --sync --onlyvisible --classname tavostat >/dev/null";
    ASSERT_EQ(run(show), 0) << log;
    if (logScreen.empty()) {
      logScreen = finishedScreen(display.display());
      ASSERT_FALSE(logScreen.empty()) << "the log's plot never stood still";
    } else {
      // The log's finished screen is already known, so polling for the same pixels is enough and
      // no wait for a still picture is needed.
      EXPECT_TRUE(testing::eventually([&] {
        return testing::screenPixels(display.display()) == logScreen;
      })) << "the CSV's window never showed what the log's did";
    }
    runScript("DISPLAY=" + display.display() +
              " xdotool search --onlyvisible --classname tavostat key " + key + " 2>/dev/null");
    ASSERT_TRUE(testing::eventually([&] { return folder_.read("status.txt") == "0\n"; })) << log;
    // Otherwise the second turn would find the first turn's "0" and pass before its own program
    // has ended.
    std::filesystem::remove(folder_.path() / "status.txt");
  }
}

// The refusal has to come before any output is opened: no new file appears, an existing picture
// keeps its bytes, and even "--csv -" prints no header line.
TEST_F(BatchOutputs, AStatusFileIsNoStatisticsLogInAnyForm) {
  folder_.make("old.png", "old");
  for (const char* arguments : {"--csv new.csv run.sav", "--csv - run.sav", "--png new.png run.sav",
                                "--fit --png old.png run.sav", "--png new.png --fit run.sav"}) {
    EXPECT_EQ(tavostat(arguments), 1) << arguments;
    EXPECT_EQ(err(), "tavostat: run.sav: not a statistics log\n") << arguments;
    EXPECT_EQ(folder_.read("out.txt"), "") << arguments;
    EXPECT_FALSE(folder_.exists("new.csv")) << arguments;
    EXPECT_FALSE(folder_.exists("new.png")) << arguments;
    EXPECT_EQ(folder_.read("old.png"), "old") << arguments;
  }
}

TEST_F(BatchOutputs, AStatusFileIsNoStatisticsLogInTheTerminal) {
  if (!testing::commandExists("tmux")) GTEST_SKIP() << "tmux is not installed";
  for (const char* arguments : {"--terminal run.sav", "--terminal --fit run.sav", "run.sav"}) {
    std::string script = "unset DISPLAY WAYLAND_DISPLAY; " + testing::withoutLeakCheck;
    script += tavostatPath + " " + arguments + "; echo status=$?";
    testing::TmuxPane pane(folder_.path(), script);
    // Waits for any status, not for 1, so that a wrong one fails at the checks below with the
    // screen shown instead of running into the deadline.
    ASSERT_TRUE(pane.waitForText("status=")) << arguments << pane.dump();
    EXPECT_TRUE(pane.shows("tavostat: run.sav: not a statistics log")) << pane.dump();
    EXPECT_TRUE(pane.shows("status=1")) << pane.dump();
  }
  // Asked for by name, without a display: said on the text console.
  testing::TmuxPane pane(folder_.path(), "unset DISPLAY WAYLAND_DISPLAY; " +
                                             testing::withoutLeakCheck + tavostatPath +
                                             "; echo status=$?");
  // The name is typed only after the prompt shows, so that the program is ready to read it.
  ASSERT_TRUE(pane.waitForText("Skriv inn filnavn:")) << pane.dump();
  pane.sendText("run.sav");
  pane.sendKeys({"Enter"});
  ASSERT_TRUE(pane.waitForText("status=")) << pane.dump();
  EXPECT_TRUE(pane.shows("Bearbeider...")) << pane.dump();
  EXPECT_TRUE(pane.shows("Not a statistics log")) << pane.dump();
  EXPECT_TRUE(pane.shows("status=1")) << pane.dump();
}

}  // namespace
}  // namespace tavo
