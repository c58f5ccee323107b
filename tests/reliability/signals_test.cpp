// Every way out of the interactive programs gives the terminal back as it was: Esc, the error
// report, Ctrl-C, and the signals SIGINT, SIGTERM and SIGHUP. Each case runs the program in a
// tmux pane between two `stty -g` taken in the same pane, and checks that the modes are the
// same, the cursor is shown, the normal screen and the shell are back, and the exit status tells
// the way out. tavo also closes its files: a new tavo can start in the same folder.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "tests/reliability/programs.h"
#include "tests/support/virtualdisplay.h"

namespace tavo::reliability {
namespace {

namespace fs = std::filesystem;

const std::string shellBack = "skallet er tilbake";

// One program as the cases drive it: how it starts, when it is ready, how it ends by itself
// and how it fails.
struct Subject {
  std::string name;
  std::string programName;
  bool needsDisplay = false;
  std::function<void(TmuxPane&)> getReady;
  std::function<void(TmuxPane&)> escape;  // empty where Esc is no way out (a line dialogue)
  std::function<void(TmuxPane&)> fail;
  bool opensLog = false;  // tavoRunning opens a statistics log
};

void waitForRow(TmuxPane& pane, int row, const std::string& text) {
  ASSERT_TRUE(pane.waitForRow(row, text)) << pane.dump();
}
void waitForPrompt(TmuxPane& pane, const std::string& prompt) {
  ASSERT_TRUE(pane.waitForText(prompt)) << pane.dump();
}

// tavo with its statistics log open and the cycles running, so that a signal meets it where it
// has most in hand.
void tavoRunning(TmuxPane& pane) {
  waitForRow(pane, 24, tavoMenuLine);
  pane.sendText("s");
  ASSERT_TRUE(pane.waitForRowStart(1, "Statistikkfil:")) << pane.dump();
  pane.sendText("logg.txt");
  pane.sendKeys({"Enter"});
  ASSERT_TRUE(eventually([&] { return pane.row(1).empty(); }, longDeadline)) << pane.dump();
  pane.sendText("f");
  ASSERT_TRUE(pane.waitForRowStart(24, "Syklus nr.")) << pane.dump();
}

void tavoToConsole(TmuxPane& pane) {
  pane.sendKeys({"F1"});
  waitForRow(pane, 24, tavoMenuLine);
}

const Subject subjects[] = {
    {"tavo", "tavo", false, tavoRunning,
     [](TmuxPane& pane) {
       tavoToConsole(pane);
       pane.sendKeys({"Escape"});
     },
     [](TmuxPane& pane) {
       tavoToConsole(pane);
       pane.sendText("k");
       ASSERT_TRUE(pane.waitForRowStart(1, "Filnavn:")) << pane.dump();
       pane.sendText("mangler.kart");
       pane.sendKeys({"Enter"});
     },
     true},
    // Waiting in a line input for a name, where nothing but the keys wakes the program.
    {"tavoAtAPrompt", "tavo", false,
     [](TmuxPane& pane) {
       waitForRow(pane, 24, tavoMenuLine);
       pane.sendText("k");
       ASSERT_TRUE(pane.waitForRowStart(1, "Filnavn:")) << pane.dump();
     },
     nullptr,
     [](TmuxPane& pane) {
       pane.sendText("mangler.kart");
       pane.sendKeys({"Enter"});
     }},
    {"tavoedit", "tavoedit", false,
     [](TmuxPane& pane) {
       waitForRow(pane, 25, "KARTTEGNER - TAB = Lagre            Enter = Hente fil.");
     },
     [](TmuxPane& pane) { pane.sendKeys({"Escape"}); },
     [](TmuxPane& pane) {
       pane.sendKeys({"Tab"});
       ASSERT_TRUE(pane.waitForRowStart(1, "Navn p")) << pane.dump();
       pane.sendKeys({"Enter"});
     }},
    {"tavostat", "tavostat", true,
     [](TmuxPane& pane) { waitForPrompt(pane, "Skriv inn filnavn:"); }, nullptr,
     [](TmuxPane& pane) {
       pane.sendText("mangler.txt");
       pane.sendKeys({"Enter"});
     }},
    {"tavodyr", "tavodyr", false,
     [](TmuxPane& pane) { waitForPrompt(pane, "Skriv inn navn p\xC3\xA5 ny fil:"); }, nullptr,
     [](TmuxPane& pane) { pane.sendKeys({"Enter"}); }},
};

std::ostream& operator<<(std::ostream& out, const Subject& subject) { return out << subject.name; }

enum class WayOut { escape, errorReport, controlC, sigint, sigterm, sighup };

struct Way {
  std::string name;
  WayOut way = WayOut::escape;
  int exitStatus = 0;
};

std::ostream& operator<<(std::ostream& out, const Way& way) { return out << way.name; }

const Way ways[] = {
    {"Esc", WayOut::escape, 0},        {"ErrorReport", WayOut::errorReport, 1},
    {"CtrlC", WayOut::controlC, 130},  {"SIGINT", WayOut::sigint, 130},
    {"SIGTERM", WayOut::sigterm, 143}, {"SIGHUP", WayOut::sighup, 129},
};

void sendSignal(const fs::path& folder, int signal) {
  const int pid = std::atoi(fileText(folder / "pid.txt").c_str());
  ASSERT_GT(pid, 0);
  ::kill(pid, signal);
}

class WaysOut : public ::testing::TestWithParam<std::tuple<Subject, Way>> {};

TEST_P(WaysOut, GiveTheTerminalBackAsItWas) {
  const auto& [subject, way] = GetParam();
  if (way.way == WayOut::escape && !subject.escape)
    GTEST_SKIP() << "Esc is no way out of a line input";
  TempFolder scratch;
  std::unique_ptr<testing::VirtualDisplay> display;
  std::string environment;
  if (subject.needsDisplay) {
    display = std::make_unique<testing::VirtualDisplay>();
    if (display->display().empty()) GTEST_SKIP() << "no X server for the window";
    environment = "DISPLAY=" + display->display() + " ";
  }
  const std::string run =
      environment + "sh -c " +
      shellQuoted("echo $$ > pid.txt; exec " + shellQuoted(program(subject.programName)));
  TmuxPane pane(scratch.path(), "stty -g > before.txt\n" + run +
                                    "\necho $? > exit.tmp\nstty -g > after.txt\necho " + shellBack +
                                    "\nmv exit.tmp exit.txt\n");
  pane.allowWaitsOf(longDeadline);
  ASSERT_NO_FATAL_FAILURE(subject.getReady(pane));
  ASSERT_TRUE(eventually([&] { return fs::exists(scratch / "pid.txt"); }, longDeadline));

  switch (way.way) {
    case WayOut::escape: subject.escape(pane); break;
    case WayOut::errorReport: subject.fail(pane); break;
    case WayOut::controlC: pane.sendKeys({"C-c"}); break;
    case WayOut::sigint: sendSignal(scratch.path(), SIGINT); break;
    case WayOut::sigterm: sendSignal(scratch.path(), SIGTERM); break;
    case WayOut::sighup: sendSignal(scratch.path(), SIGHUP); break;
  }
  ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
  EXPECT_EQ(exitStatus(scratch.path()), way.exitStatus);
  EXPECT_EQ(fileText(scratch / "after.txt"), fileText(scratch / "before.txt"))
      << "the terminal modes";
  EXPECT_TRUE(pane.waitForText(shellBack)) << pane.dump();
  EXPECT_FALSE(pane.onAlternateScreen());
  EXPECT_TRUE(pane.cursorShown());

  if (subject.opensLog) {
    // The gene database is no longer held: a new tavo starts in the same folder.
    TmuxPane next(scratch.path(),
                  finishedScript(shellQuoted(program("tavo"))).replace(0, 0, "rm -f exit.txt\n"));
    next.allowWaitsOf(longDeadline);
    ASSERT_TRUE(next.waitForRow(24, tavoMenuLine)) << next.dump();
    next.sendKeys({"Escape"});
    ASSERT_TRUE(eventually(
        [&] { return fs::exists(scratch / "exit.txt") && exitStatus(scratch.path()) == 0; },
        longDeadline));
    EXPECT_FALSE(fileText(scratch / "logg.txt").empty())
        << "the log holds the records written before the end";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WaysOut, ::testing::Combine(::testing::ValuesIn(subjects), ::testing::ValuesIn(ways)),
    [](const auto& testCase) {
      return std::get<0>(testCase.param).name + "_" + std::get<1>(testCase.param).name;
    });

// Ctrl-S holds the terminal's output while cycles run: the frames wait, the cycles do not, and
// a signal still ends tavo at once and gives the terminal back, its output flowing again.
TEST(HeldOutput, DoesNotKeepTavoFromEnding) {
  TempFolder scratch;
  const std::string run =
      "sh -c " + shellQuoted("echo $$ > pid.txt; exec " + shellQuoted(program("tavo")));
  TmuxPane pane(scratch.path(), "stty -g > before.txt\n" + run +
                                    "\necho $? > exit.tmp\nstty -g > after.txt\necho " + shellBack +
                                    "\nmv exit.tmp exit.txt\n");
  pane.allowWaitsOf(longDeadline);
  waitForRow(pane, 24, tavoMenuLine);
  pane.sendText("f");
  ASSERT_TRUE(pane.waitForRowStart(24, "Syklus nr.")) << pane.dump();
  pane.sendKeys({"C-s"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sendSignal(scratch.path(), SIGTERM);
  ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
  EXPECT_EQ(exitStatus(scratch.path()), 143);
  EXPECT_EQ(fileText(scratch / "after.txt"), fileText(scratch / "before.txt"))
      << "the terminal modes";
  EXPECT_TRUE(pane.waitForText(shellBack)) << pane.dump();
  EXPECT_FALSE(pane.onAlternateScreen());
  EXPECT_TRUE(pane.cursorShown());
}

// Alt with a letter (Esc and the letter at once) is no Esc: neither program ends on it, and
// the keys after it work as before; Esc alone still ends both.
struct AltCase {
  std::string name;
  std::string programName;
  std::function<void(TmuxPane&)> getReady;
  std::string altKey;
  std::function<bool(TmuxPane&)> afterAlt;  // the program took the Alt key and went on
};

std::ostream& operator<<(std::ostream& out, const AltCase& altCase) { return out << altCase.name; }

const AltCase altCases[] = {
    {"tavoConsole", "tavo", [](TmuxPane& pane) { waitForRow(pane, 24, tavoMenuLine); }, "M-x",
     [](TmuxPane& pane) {
       pane.sendKeys({"Down"});
       return pane.waitForRow(24, tavoMenuLine) &&
              eventually([&] { return pane.cursor() == "2,1"; });
     }},
    {"tavoWhileCyclesRun", "tavo",
     [](TmuxPane& pane) {
       waitForRow(pane, 24, tavoMenuLine);
       pane.sendText("f");
       ASSERT_TRUE(pane.waitForRowStart(24, "Syklus nr.")) << pane.dump();
     },
     "M-x",
     [](TmuxPane& pane) {
       // The Alt key waited in the queue: the console takes it when it opens, and goes on.
       pane.sendKeys({"F1"});
       if (!pane.waitForRow(24, tavoMenuLine)) return false;
       pane.sendKeys({"Down"});
       return eventually([&] { return pane.cursor() == "2,1"; });
     }},
    {"tavoedit", "tavoedit",
     [](TmuxPane& pane) {
       waitForRow(pane, 25, "KARTTEGNER - TAB = Lagre            Enter = Hente fil.");
     },
     "M-s",
     [](TmuxPane& pane) {
       if (!pane.waitForRowStart(24, "Posisjon:  1")) return false;
       pane.sendKeys({"Right"});
       return pane.waitForRowStart(24, "Posisjon:  2");
     }},
};

class AltKey : public ::testing::TestWithParam<AltCase> {};

TEST_P(AltKey, IsNoEsc) {
  const AltCase& c = GetParam();
  TempFolder scratch;
  TmuxPane pane(scratch.path(), finishedScript(shellQuoted(program(c.programName))));
  pane.allowWaitsOf(longDeadline);
  ASSERT_NO_FATAL_FAILURE(c.getReady(pane));
  pane.sendKeys({c.altKey});
  EXPECT_TRUE(c.afterAlt(pane)) << pane.dump();
  EXPECT_FALSE(std::filesystem::exists(scratch / "exit.txt")) << "the Alt key ended the program";
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
  EXPECT_EQ(exitStatus(scratch.path()), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, AltKey, ::testing::ValuesIn(altCases),
                         [](const auto& testCase) { return testCase.param.name; });

// The cursor of the full-screen programs is an underline while they run, sent to the terminal
// itself; the terminal's own shape comes back at the end, and standard output (here a file)
// gets none of it.
struct ShapedProgram {
  std::string programName;
  int readyRowNumber = 0;
  std::string readyRow;
};

std::ostream& operator<<(std::ostream& out, const ShapedProgram& shaped) {
  return out << shaped.programName;
}

class CursorShape : public ::testing::TestWithParam<ShapedProgram> {};

TEST_P(CursorShape, GoesToTheTerminalAndComesBack) {
  const ShapedProgram& shaped = GetParam();
  TempFolder scratch;
  const std::string command = shellQuoted(program(shaped.programName)) + " > stdout.txt";
  TmuxPane pane(scratch.path(),
                finishedScript("script -qfec " + shellQuoted(command) + " typescript.bin"));
  pane.allowWaitsOf(longDeadline);
  ASSERT_TRUE(pane.waitForRow(shaped.readyRowNumber, shaped.readyRow)) << pane.dump();
  ASSERT_TRUE(eventually(
      [&] { return fileText(scratch / "typescript.bin").find("\033[4 q") != std::string::npos; },
      longDeadline))
      << "no underline cursor while the program runs";
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
  EXPECT_EQ(exitStatus(scratch.path()), 0);
  const std::string sent = fileText(scratch / "typescript.bin");
  EXPECT_GT(sent.rfind("\033[0 q"), sent.rfind("\033[4 q"))
      << "the terminal's own shape is not given back";
  EXPECT_EQ(fileText(scratch / "stdout.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CursorShape,
    ::testing::Values(ShapedProgram{"tavo", 24, tavoMenuLine},
                      ShapedProgram{"tavoedit", 25,
                                    "KARTTEGNER - TAB = Lagre            Enter = Hente fil."}),
    [](const auto& testCase) { return testCase.param.programName; });

}  // namespace
}  // namespace tavo::reliability
