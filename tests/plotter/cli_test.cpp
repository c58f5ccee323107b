// tavostat's command-line forms, run as the program itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "plotter/options.h"
#include "shared/statisticsrecord.h"
#include "shared/version.h"
#include "tests/plotter/plottesting.h"
#include "tests/plotter/runprogram.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::runScript;
using testing::tavostatPath;
using testing::TempFolder;

std::set<std::string> namesIn(const TempFolder& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    names.insert(entry.path().filename().string());
  return names;
}

// A log whose CSV is some hundred kilobytes.
std::string longLog() {
  std::vector<testing::LogRecord> records;
  for (int record = 0; record < 3000; ++record)
    records.push_back({double(record + 2), testing::allValues(record % 1841)});
  return testing::logOf(records);
}

class TavostatRun : public ::testing::Test {
 protected:
  // Runs `arguments` in the folder with its output in out.txt and err.txt; gives the status.
  int run(const std::string& arguments) {
    return runScript("cd " + folder_.file("") + " && " + tavostatPath + " " + arguments +
                     " </dev/null >out.txt 2>err.txt");
  }
  std::string out() const { return folder_.read("out.txt"); }
  std::string err() const { return folder_.read("err.txt"); }
  TempFolder folder_;
};

TEST_F(TavostatRun, VersionAndHelpTouchNothing) {
  EXPECT_EQ(run("--version"), 0);
  EXPECT_EQ(out(), versionLine("tavostat") + "\n");
  EXPECT_EQ(out(), "tavostat (tavo) " + std::string(suiteVersion) + "\n");
  EXPECT_EQ(err(), "");
  EXPECT_EQ(run("--help"), 0);
  EXPECT_EQ(out(), tavostatHelp());
  EXPECT_EQ(err(), "");
  EXPECT_EQ(namesIn(folder_), (std::set<std::string>{"out.txt", "err.txt"}));
}

TEST_F(TavostatRun, ArgumentsThatMakeNoSenseShowTheUsageOnTheErrorOutput) {
  for (const char* arguments :
       {"--unknown", "stat.log", "--csv out.csv", "--fit --csv - stat.log"}) {
    EXPECT_EQ(run(arguments), 2) << arguments;
    EXPECT_EQ(out(), "") << arguments;
    EXPECT_EQ(err().rfind("tavostat: ", 0), 0u) << err();
    EXPECT_NE(err().find(tavostatUsage()), std::string::npos) << err();
  }
}

TEST_F(TavostatRun, CsvGoesToStandardOutputOrToAFileWrittenWhole) {
  const std::string log = longLog();
  folder_.make("stat.log", log);
  ASSERT_EQ(run("--csv - stat.log"), 0) << err();
  const std::string csv = out();
  EXPECT_EQ(csv.rfind(csvHeaderLine(), 0), 0u);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3001);
  EXPECT_EQ(csv.find('\r'), std::string::npos);
  EXPECT_NE(csv.find("\n2,0,0,0,0,0,0,0,0,0,0,0\n"), std::string::npos);
  ASSERT_EQ(run("--csv table.csv stat.log"), 0) << err();
  EXPECT_EQ(out(), "");
  EXPECT_EQ(folder_.read("table.csv"), csv);
  EXPECT_EQ(namesIn(folder_),
            (std::set<std::string>{"stat.log", "table.csv", "out.txt", "err.txt"}));
  EXPECT_EQ(folder_.read("stat.log"), log);
}

TEST_F(TavostatRun, OutputsThatCannotBeWrittenLeaveTheOldFile) {
  folder_.make("stat.log", longLog());
  folder_.make("old.csv", "old");
  folder_.make("old.png", "old");
  // A missing log: the same message as the plot gives, and no file is made or touched.
  EXPECT_EQ(run("--csv old.csv missing.log"), 1);
  EXPECT_EQ(err(), "File not found\n");
  EXPECT_EQ(run("--csv new.csv missing.log"), 1);
  EXPECT_EQ(run("--png old.png missing.log"), 1);
  EXPECT_EQ(err(), "File not found\n");
  EXPECT_EQ(run("--csv /dev/full stat.log"), 1);
  EXPECT_EQ(err(), "Disk full\n");
  EXPECT_EQ(run("--csv no/such/folder.csv stat.log"), 1);
  EXPECT_EQ(err(), "Path not found\n");
  // A file-size limit of a few kilobytes: the write fails half way, as on a full disk.
  EXPECT_EQ(runScript("cd " + folder_.file("") + " && (trap '' XFSZ; ulimit -f 8; " + tavostatPath +
                      " --csv old.csv stat.log) </dev/null >out.txt 2>err.txt"),
            1);
  EXPECT_NE(err(), "");
  EXPECT_EQ(folder_.read("old.csv"), "old");
  EXPECT_EQ(folder_.read("old.png"), "old");
  // The log itself is never the output.
  EXPECT_EQ(run("--csv stat.log stat.log"), 1);
  EXPECT_EQ(run("--png stat.log stat.log"), 1);
  EXPECT_EQ(folder_.read("stat.log"), longLog());
  EXPECT_EQ(namesIn(folder_),
            (std::set<std::string>{"stat.log", "old.csv", "old.png", "out.txt", "err.txt"}));
}

TEST_F(TavostatRun, CsvEndsQuietlyWhenItsReaderGoesAway) {
  folder_.make("stat.log", longLog());
  for (const char* pipeSignal : {"", "trap '' PIPE; "}) {
    ASSERT_EQ(
        runScript("cd " + folder_.file("") + " && { " + pipeSignal + tavostatPath +
                  " --csv - stat.log 2>err.txt; echo $? >status.txt; } | head -c 10 >out.txt"),
        0);
    EXPECT_EQ(out(), csvHeaderLine().substr(0, 10)) << pipeSignal;
    EXPECT_EQ(err(), "") << pipeSignal;
    EXPECT_EQ(folder_.read("status.txt"), "141\n") << pipeSignal;
  }
}

TEST_F(TavostatRun, FittedPngIsAPicture) {
  folder_.make("stat.log", longLog());
  ASSERT_EQ(run("--fit --png fit.png stat.log"), 0) << err();
  EXPECT_EQ(folder_.read("fit.png").substr(1, 3), "PNG");
  EXPECT_EQ(namesIn(folder_), (std::set<std::string>{"stat.log", "fit.png", "out.txt", "err.txt"}));
}

TEST_F(TavostatRun, TerminalFormNeedsATerminal) {
  folder_.make("stat.log", longLog());
  EXPECT_EQ(run("--terminal stat.log"), 1);
  EXPECT_EQ(out(), "");
  EXPECT_NE(err().find("tavostat --png OUT.png LOG"), std::string::npos) << err();
}

}  // namespace
}  // namespace tavo
