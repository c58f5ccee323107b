// tavostat's command-line forms, run as the program itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "plotter/graphics/font.h"
#include "plotter/options.h"
#include "shared/statisticsrecord.h"
#include "shared/version.h"
#include "tests/plotter/plottesting.h"
#include "tests/plotter/runprogram.h"
#include "tests/support/folderfiles.h"
#include "tests/support/loglines.h"
#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo {
namespace {

using testing::runScript;
using testing::tavostatPath;
using testing::TempFolder;

// A log whose CSV is some hundred kilobytes.
constexpr int longLogRecords = 3000;

// Runs the real program through a shell, in a folder of the test's own. Because the redirections
// are made by that shell, out.txt and err.txt exist after each run() and belong in the expected
// folder listings, even when the program wrote nothing.
class TavostatRun : public ::testing::Test {
 protected:
  // Runs `arguments` in the folder with its output in out.txt and err.txt; gives the status.
  int run(const std::string& arguments) {
    // Both files are emptied on each call, so out() and err() speak of the latest run only.
    // Standard output is a file here, not a terminal, which the last test relies on.
    return runScript("cd " + folder_.file("") + " && " + tavostatPath + " " + arguments +
                     " </dev/null >out.txt 2>err.txt");
  }
  std::string out() const { return folder_.read("out.txt"); }
  std::string err() const { return folder_.read("err.txt"); }
  TempFolder folder_;
};

TEST_F(TavostatRun, VersionAndHelpTouchNothing) {
  EXPECT_EQ(run("--version"), 0);
  // The first comparison ties the program to the shared version line, the second pins the wording
  // itself, so a changed versionLine() is noticed too.
  EXPECT_EQ(out(), versionLine("tavostat") + "\n");
  EXPECT_EQ(out(), "tavostat (tavo) " + std::string(suiteVersion) + "\n");
  EXPECT_EQ(err(), "");
  EXPECT_EQ(run("--help"), 0);
  EXPECT_EQ(out(), tavostatHelp());
  EXPECT_EQ(err(), "");
  EXPECT_EQ(testing::namesIn(folder_.path()), (std::set<std::string>{"out.txt", "err.txt"}));
}

// Status 2 marks a command line that cannot be understood; a command that was understood but
// failed gives 1, as the failure tests below expect. The cases cover an unknown option, two logs,
// a missing log, --fit together with --csv, and empty output names.
TEST_F(TavostatRun, ArgumentsThatMakeNoSenseShowTheUsageOnTheErrorOutput) {
  for (const char* arguments :
       {"--unknown", "one.log two.log", "--csv out.csv", "--fit --csv - stat.log",
        "--csv '' stat.log", "--png '' stat.log"}) {
    EXPECT_EQ(run(arguments), 2) << arguments;
    EXPECT_EQ(out(), "") << arguments;
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with the name.
    EXPECT_EQ(err().rfind("tavostat: ", 0), 0u) << err();
    EXPECT_NE(err().find(tavostatUsage()), std::string::npos) << err();
  }
}

TEST_F(TavostatRun, CsvGoesToStandardOutputOrToAFileWrittenWhole) {
  const std::string log = testing::longLog(longLogRecords);
  folder_.make("stat.log", log);
  ASSERT_EQ(run("--csv - stat.log"), 0) << err();
  const std::string csv = out();
  EXPECT_EQ(csv.rfind(csvHeaderLine(), 0), 0u);
  // One header line and 3000 records; this number has to change together with longLogRecords.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3001);
  EXPECT_EQ(csv.find('\r'), std::string::npos);
  // Record 2 has twelve fields, the cycle and eleven counts, with zeros written out rather than
  // left empty.
  EXPECT_NE(csv.find("\n2,0,0,0,0,0,0,0,0,0,0,0\n"), std::string::npos);
  ASSERT_EQ(run("--csv table.csv stat.log"), 0) << err();
  EXPECT_EQ(out(), "");
  EXPECT_EQ(folder_.read("table.csv"), csv);
  // The exact listing also shows that no temporary file stays behind after a successful write.
  EXPECT_EQ(testing::namesIn(folder_.path()),
            (std::set<std::string>{"stat.log", "table.csv", "out.txt", "err.txt"}));
  EXPECT_EQ(folder_.read("stat.log"), log);
}

// Every failure is one line that names the program, the file, the failure's code and its text.
TEST_F(TavostatRun, FailuresNameTheFileAndLeaveTheOldOutput) {
  folder_.make("stat.log", testing::longLog(longLogRecords));
  folder_.make("old.csv", "old");
  folder_.make("old.png", "old");
  testing::LogRecord tooMany{2, testing::allValues(0)};
  // 40000 is above 32767, the largest signed 16-bit number, and the cases below expect Overflow
  // for it.
  tooMany.values[0] = 40000;
  folder_.make("big.log", testing::logOf({tooMany}));
  const struct {
    const char* arguments;
    const char* line;
  } cases[] = {
      // A missing log: no file is made or touched.
      {"--csv old.csv missing.log", "missing.log: failure 53: File not found"},
      {"--csv new.csv missing.log", "missing.log: failure 53: File not found"},
      {"--png old.png missing.log", "missing.log: failure 53: File not found"},
      {"--fit --png old.png no/such.log", "no/such.log: failure 76: Path not found"},
      {"--csv old.csv .", ".: failure 75: Path/File access error"},
      {"--csv old.csv big.log", "big.log: failure 6: Overflow"},
      {"--png old.png big.log", "big.log: failure 6: Overflow"},
      {"--csv /dev/full stat.log", "/dev/full: failure 61: Disk full"},
      {"--png /dev/full stat.log", "/dev/full: failure 61: Disk full"},
      {"--csv no/such/folder.csv stat.log", "no/such/folder.csv: failure 76: Path not found"},
      {"--csv - stat.log >/dev/full", "standard output: failure 61: Disk full"},
      // The log itself is never the output.
      {"--csv stat.log stat.log", "stat.log: the output would replace the log"},
      {"--png stat.log stat.log", "stat.log: the output would replace the log"},
  };
  for (const auto& c : cases) {
    // Does not go through run(), because its ">out.txt" would come after the ">/dev/full" of one
    // case, and of two redirections of the same output the last one wins.
    EXPECT_EQ(runScript("cd " + folder_.file("") + " && " + tavostatPath + " " + c.arguments +
                        " </dev/null 2>err.txt"),
              1)
        << c.arguments;
    EXPECT_EQ(err(), "tavostat: " + std::string(c.line) + "\n") << c.arguments;
  }
  // A file-size limit of a few kilobytes: the write fails half way, as on a full disk.
  EXPECT_EQ(runScript("cd " + folder_.file("") + " && (trap '' XFSZ; ulimit -f 8; " + tavostatPath +
                      " --csv old.csv stat.log) </dev/null >out.txt 2>err.txt"),
            1);
  // Only the start of the line is checked, as the failure's code is not fixed here.
  EXPECT_EQ(err().rfind("tavostat: old.csv: failure ", 0), 0u) << err();
  EXPECT_EQ(folder_.read("old.csv"), "old");
  EXPECT_EQ(folder_.read("old.png"), "old");
  EXPECT_EQ(folder_.read("stat.log"), testing::longLog(longLogRecords));
  // No new.csv and no half-written file may be left. out.txt comes from the size-limited run
  // alone; the loop above redirects just the error output.
  EXPECT_EQ(
      testing::namesIn(folder_.path()),
      (std::set<std::string>{"stat.log", "big.log", "old.csv", "old.png", "out.txt", "err.txt"}));
}

// head closes the pipe after 10 bytes, and the table is larger than a pipe holds, so the program
// is still writing at that moment. The status is put in a file because the pipeline's own status
// is that of head.
TEST_F(TavostatRun, CsvEndsQuietlyWhenItsReaderGoesAway) {
  folder_.make("stat.log", testing::longLog(longLogRecords));
  for (const char* pipeSignal : {"", "trap '' PIPE; "}) {
    ASSERT_EQ(
        runScript("cd " + folder_.file("") + " && { " + pipeSignal + tavostatPath +
                  " --csv - stat.log 2>err.txt; echo $? >status.txt; } | head -c 10 >out.txt"),
        0);
    EXPECT_EQ(out(), csvHeaderLine().substr(0, 10)) << pipeSignal;
    EXPECT_EQ(err(), "") << pipeSignal;
    // 141 is 128 + 13, the shell's number for a death by SIGPIPE. In the second turn the signal is
    // ignored and the write fails instead, yet the program must end silently with the same status.
    EXPECT_EQ(folder_.read("status.txt"), "141\n") << pipeSignal;
  }
}

TEST_F(TavostatRun, FittedPngIsAPicture) {
  folder_.make("stat.log", testing::longLog(longLogRecords));
  ASSERT_EQ(run("--fit --png fit.png stat.log"), 0) << err();
  // A PNG file starts with a byte that is not text, followed by the letters PNG.
  EXPECT_EQ(folder_.read("fit.png").substr(1, 3), "PNG");
  EXPECT_EQ(testing::namesIn(folder_.path()),
            (std::set<std::string>{"stat.log", "fit.png", "out.txt", "err.txt"}));
}

// A record that the fitted axis cannot place is left out, and the error output says how many.
TEST_F(TavostatRun, FittedPngSaysHowManyRecordsItLeftOut) {
  // The second case has one such record and the third has two, so that both the singular and the
  // plural wording are checked. In the third no record can be placed at all, and a picture is
  // still written.
  const struct {
    std::vector<const char*> cycles;
    const char* said;
  } cases[] = {
      {{" 2 ", " 3 "}, ""},
      {{" 2 ", " 1e300 ", " 3 "},
       "tavostat: stat.log: --fit left out 1 record whose cycle number is not a whole number "
       "below 2^53\n"},
      {{" 1e300 ", " 2.5 "},
       "tavostat: stat.log: --fit left out 2 records whose cycle numbers are not whole numbers "
       "below 2^53\n"},
  };
  for (const auto& c : cases) {
    std::string log;
    for (const char* cycle : c.cycles) {
      log += std::string(cycle) + "\r\n";
      // The cycle's line and these eleven make the twelve lines of a whole record.
      for (int line = 1; line < 12; ++line) log += " 100 \r\n";
    }
    folder_.make("stat.log", log);
    // Leaving records out is a remark, not a failure: the status stays 0.
    EXPECT_EQ(run("--fit --png fit.png stat.log"), 0) << c.said;
    EXPECT_EQ(err(), c.said);
    EXPECT_EQ(folder_.read("fit.png").substr(1, 3), "PNG") << c.said;
  }
}

// Without a graphical display, a log given alone is shown in the terminal that runs tavostat,
// with nothing asked, until a key; then the terminal is as it was.
TEST_F(TavostatRun, ALogGivenAloneWithoutADisplayIsShownInTheTerminal) {
  if (!testing::commandExists("tmux")) GTEST_SKIP() << "tmux is not installed";
  if (!std::filesystem::exists(defaultFontPath)) GTEST_SKIP() << defaultFontPath << " absent";
  folder_.make("stat.log", testing::longLog(longLogRecords));
  // Without the two variables no graphical display can be found, and the pane is a real terminal,
  // so the program has to choose the terminal form by itself.
  testing::TmuxPane pane(folder_.path(), "unset DISPLAY WAYLAND_DISPLAY; " +
                                             testing::withoutLeakCheck + tavostatPath +
                                             " stat.log; echo status=$?");
  ASSERT_TRUE(pane.waitForText("X-akse: Tid      Y-akse: Mengde")) << pane.dump();
  EXPECT_TRUE(pane.onAlternateScreen());
  EXPECT_TRUE(pane.shows("Antall individer")) << pane.dump();
  EXPECT_FALSE(pane.shows("Skriv inn filnavn:")) << pane.dump();
  pane.sendKeys({"Space"});
  ASSERT_TRUE(pane.waitForText("status=0")) << pane.dump();
  // Checked after the status shows, when the program has ended and must have given back the normal
  // screen and the cursor.
  EXPECT_FALSE(pane.onAlternateScreen());
  EXPECT_TRUE(pane.cursorShown());
}

TEST_F(TavostatRun, TerminalFormNeedsATerminal) {
  folder_.make("stat.log", testing::longLog(longLogRecords));
  // run() sends the output to a file, so there is no terminal to draw on; the error has to point
  // to the --png form instead.
  EXPECT_EQ(run("--terminal stat.log"), 1);
  EXPECT_EQ(out(), "");
  EXPECT_NE(err().find("tavostat --png OUT.png LOG"), std::string::npos) << err();
}

}  // namespace
}  // namespace tavo
