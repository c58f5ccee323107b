// Files that would never end, or that block whoever opens them: devices that give bytes for ever,
// pipes that nobody writes to or reads from, huge sparse files. No open and no read may hang the
// full-screen programs: each case ends as a file of its kind should (a map, a cell, a report),
// or, where a writer holds a pipe open and sends nothing, a termination signal ends the program
// with its status and the terminal given back.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <thread>

#include "tests/reliability/faultcase.h"

namespace tavo::reliability {
namespace {

namespace fs = std::filesystem;

const std::string tavoReport = "En feil oppstod i programmet. Feilkode: ";
const std::string editorReport = "En feil oppstod i programmet. Kode: ";

bool makePipe(FaultFolder& scratch) { return ::mkfifo((scratch / "ror").c_str(), 0666) == 0; }

// A pipe that a writer holds open without writing: a read of it waits for ever. The writer
// opens it for reading and writing, which never waits, so it is there before the program looks.
bool makeHeldPipe(FaultFolder& scratch) {
  return makePipe(scratch) &&
         runCommand("cd " + shellQuoted(scratch.path().string()) +
                    " && sh -c 'echo $$ > writer.pid; exec 3<>ror; exec sleep 120' </dev/null "
                    ">/dev/null 2>&1 &")
                 .status == 0 &&
         eventually([&] { return !fileText(scratch / "writer.pid").empty(); });
}

bool makeSparseFile(FaultFolder& scratch) {
  writeFile(scratch / "stor.kart", "");
  fs::resize_file(scratch / "stor.kart", std::uintmax_t{8} << 30);
  return true;
}

bool nothing(FaultFolder&) { return true; }

// How a case ends, once the name is given.
enum class Ending {
  goesOn,      // the program is back where it was; Esc ends it with status 0
  report,      // the error report with `code`, status 1
  terminated,  // the program waits in the read until SIGTERM ends it with status 143
};

struct HangCase {
  std::string name;
  std::string program;
  std::function<bool(FaultFolder&)> prepare;
  std::string command;  // tavo's command letter, or tavoedit's key
  std::string file;
  Ending ending = Ending::goesOn;
  int code = 0;
};

std::ostream& operator<<(std::ostream& out, const HangCase& hang) { return out << hang.name; }

const HangCase hangCases[] = {
    {"MapFromAnEndlessDevice", "tavo", nothing, "k", "/dev/zero", Ending::goesOn},
    {"MapFromAHugeSparseFile", "tavo", makeSparseFile, "k", "stor.kart", Ending::goesOn},
    {"MapFromAPipeNobodyWritesTo", "tavo", makePipe, "k", "ror", Ending::report, 62},
    {"MapFromAPipeThatStaysSilent", "tavo", makeHeldPipe, "k", "ror", Ending::terminated},
    {"CellFromAPipeNobodyWritesTo", "tavo", makePipe, "c", "ror", Ending::goesOn},
    {"CellFromAPipeThatStaysSilent", "tavo", makeHeldPipe, "c", "ror", Ending::terminated},
    {"LogToAPipeNobodyReads", "tavo", makePipe, "s", "ror", Ending::report, 68},
    {"EditorLoadsFromAPipeNobodyWritesTo", "tavoedit", makePipe, "Enter", "ror", Ending::goesOn},
    {"EditorLoadsFromAPipeThatStaysSilent", "tavoedit", makeHeldPipe, "Enter", "ror",
     Ending::terminated},
    {"EditorSavesToAPipeNobodyReads", "tavoedit", makePipe, "Tab", "ror", Ending::report, 68},
};

bool showsAPrompt(TmuxPane& pane) {
  const std::string top = pane.row(1);
  return top.rfind("Filnavn:", 0) == 0 || top.rfind("Statistikkfil:", 0) == 0 ||
         top.rfind("Navn p", 0) == 0;
}

class Hang : public ::testing::TestWithParam<HangCase> {};

TEST_P(Hang, NoOpenAndNoReadHangsTheProgram) {
  const HangCase& hang = GetParam();
  FaultFolder scratch;
  ASSERT_TRUE(hang.prepare(scratch));
  const bool isTavo = hang.program == "tavo";
  TmuxPane pane(scratch.path(),
                "cd " + shellQuoted(scratch.path().string()) + "\n" +
                    finishedScript("sh -c " + shellQuoted("echo $$ > pid.txt; exec " +
                                                          shellQuoted(program(hang.program)))));
  pane.allowWaitsOf(longDeadline);
  ASSERT_TRUE(isTavo ? pane.waitForRow(24, tavoMenuLine) : pane.waitForRow(25, editorHelpLine))
      << pane.dump();
  const int pid = std::atoi(fileText(scratch / "pid.txt").c_str());
  if (isTavo) {
    pane.sendText(hang.command);
  } else {
    pane.sendKeys({hang.command});
  }
  ASSERT_TRUE(eventually([&] { return showsAPrompt(pane); }, longDeadline)) << pane.dump();
  pane.sendText(hang.file);
  pane.sendKeys({"Enter"});

  switch (hang.ending) {
    case Ending::goesOn:
      if (isTavo) {
        ASSERT_TRUE(eventually([&] { return !showsAPrompt(pane) && pane.row(24) == tavoMenuLine; },
                               longDeadline))
            << pane.dump();
      } else {
        ASSERT_TRUE(pane.waitForRowStart(24, "Posisjon:  1")) << pane.dump();
      }
      pane.sendKeys({"Escape"});
      ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
      EXPECT_EQ(exitStatus(scratch.path()), 0);
      break;
    case Ending::report: {
      ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
      EXPECT_EQ(exitStatus(scratch.path()), 1);
      const std::string expected = (isTavo ? tavoReport : editorReport) + std::to_string(hang.code);
      EXPECT_TRUE(pane.waitForText(expected)) << pane.dump();
      break;
    }
    case Ending::terminated:
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_FALSE(fs::exists(scratch / "exit.txt"))
          << "the silent pipe was not waited for" << pane.dump();
      ::kill(pid, SIGTERM);
      ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
      EXPECT_EQ(exitStatus(scratch.path()), 143);
      break;
  }
  EXPECT_FALSE(pane.onAlternateScreen());
  EXPECT_TRUE(pane.cursorShown());
  if (const int writer = std::atoi(fileText(scratch / "writer.pid").c_str()); writer > 0)
    ::kill(writer, SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Files, Hang, ::testing::ValuesIn(hangCases),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace tavo::reliability
