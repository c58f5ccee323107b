// Failures of the two full-screen programs, tavo and tavoedit, in a real terminal: each case
// provokes one failure the platform can produce and checks the program's numbered message, kept
// on the normal screen after the program has given the terminal back, its exit status 1, and
// that every file that was on disk before is unchanged.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "tests/reliability/faultcase.h"

namespace tavo::reliability {
namespace {

namespace fs = std::filesystem;

const std::string someMap(1840, '3');
const std::string someStatus(239490, '\x14');

struct ScreenFault {
  std::string name;
  Needs needs = Needs::nothing;
  std::function<bool(FaultFolder&)> prepare = [](FaultFolder&) { return true; };
  std::function<void(TmuxPane&, FaultFolder&)> drive;
  int code = 0;
  std::set<std::string> mayAppear = {};
};

std::ostream& operator<<(std::ostream& out, const ScreenFault& fault) { return out << fault.name; }

// The program runs in a child shell that notes its process id, so that its limits can be
// changed while it runs; the pane's own shell then notes the exit status.
std::string startScript(const std::string& programName, RunAs runAs) {
  const std::string command =
      (runAs == RunAs::nobody ? asNobody : "") + shellQuoted(program(programName));
  const std::string chmodTerminal = runAs == RunAs::nobody ? "chmod 666 \"$(tty)\"\n" : "";
  return chmodTerminal +
         finishedScript("sh -c " + shellQuoted("echo $$ > pid.txt; exec " + command));
}

// tavo's console: a command letter, its prompt on row 1, the answer.
void answerPrompt(TmuxPane& pane, const std::string& letter, const std::string& prompt,
                  const std::string& answer) {
  pane.sendText(letter);
  ASSERT_TRUE(pane.waitForRowStart(1, prompt)) << pane.dump();
  pane.sendText(answer);
  pane.sendKeys({"Enter"});
}

std::function<void(TmuxPane&, FaultFolder&)> tavoCommand(const std::string& letter,
                                                         const std::string& prompt,
                                                         const std::string& answer) {
  return [=](TmuxPane& pane, FaultFolder&) { answerPrompt(pane, letter, prompt, answer); };
}

// L over an existing file: the name, then J to the question whether to replace it. (A file
// that may not be written fails before the question.)
std::function<void(TmuxPane&, FaultFolder&)> tavoSaveOver(const std::string& name) {
  return [=](TmuxPane& pane, FaultFolder&) {
    answerPrompt(pane, "l", "Filnavn:", name);
    ASSERT_TRUE(pane.waitForRowStart(1, "Filen eksisterer.")) << pane.dump();
    pane.sendText("j");
    pane.sendKeys({"Enter"});
  };
}

// S with a log, then F: the first record is written at the end of the first cycle.
std::function<void(TmuxPane&, FaultFolder&)> tavoLogAndRun(const std::string& name) {
  return [=](TmuxPane& pane, FaultFolder& scratch) {
    answerPrompt(pane, "s", "Statistikkfil:", name);
    ASSERT_TRUE(
        eventually([&] { return pane.row(1).rfind("Statistikkfil:", 0) != 0; }, longDeadline))
        << pane.dump();
    (void)scratch;
    pane.sendText("f");
  };
}

template <typename Drive>
std::function<void(TmuxPane&, FaultFolder&)> withNoFreeDescriptor(Drive drive) {
  return [=](TmuxPane& pane, FaultFolder& scratch) {
    if (sanitizedBuild) GTEST_SKIP() << sanitizerNeedsDescriptors;
    ASSERT_TRUE(exhaustDescriptors(scratch.path()));
    drive(pane, scratch);
  };
}

bool withFiles(FaultFolder& scratch) {
  writeFile(scratch / "kart.txt", someMap);
  writeFile(
      scratch / "celle.cel",
      std::string(
          "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14", 20));
  writeFile(scratch / "gammel.sav", someStatus);
  writeFile(scratch / "logg.txt", " 2 \r\n 1 \r\n");
  return true;
}

// A folder named by `length` letters a, the room a prompt leaves on its row.
std::function<bool(FaultFolder&)> withFolderOf(std::size_t length) {
  return [=](FaultFolder& scratch) {
    withFiles(scratch);
    fs::create_directory(scratch / std::string(length, 'a'));
    return true;
  };
}

const ScreenFault tavoFaults[] = {
    {"EmptyLogName", Needs::nothing, withFiles, tavoCommand("s", "Statistikkfil:", ""), 52},
    {"MissingMapFile", Needs::nothing, withFiles, tavoCommand("k", "Filnavn:", "mangler.kart"), 53},
    {"MapInMissingFolder", Needs::nothing, withFiles,
     tavoCommand("k", "Filnavn:", "borte/kart.txt"), 76},
    {"CellInMissingFolder", Needs::nothing, withFiles,
     tavoCommand("c", "Filnavn:", "borte/celle.cel"), 76},
    {"SaveInMissingFolder", Needs::nothing, withFiles, tavoCommand("l", "Filnavn:", "borte/ny.sav"),
     76},
    {"LogInMissingFolder", Needs::nothing, withFiles,
     tavoCommand("s", "Statistikkfil:", "borte/logg.txt"), 76},
    // Cycles have run: the report rescues the world.
    {"LogOnFullDevice",
     Needs::nothing,
     withFiles,
     tavoLogAndRun("/dev/full"),
     61,
     {"tavo-redning.sav"}},
    {"SaveOverAStatusOnAFullDisk", Needs::root,
     [](FaultFolder& scratch) {
       withFiles(scratch);
       if (!scratch.mountTmpfs("full", "size=400k")) return false;
       // Shorter than a status file: even written in place, the save needs room the disk lacks.
       writeFile(scratch / "full" / "gammel.sav", someStatus.substr(0, 4096));
       runCommand("dd if=/dev/zero of=" + shellQuoted((scratch / "full" / "fyll").string()) +
                  " bs=4096 2>/dev/null");
       return true;
     },
     tavoSaveOver("full/gammel.sav"), 61},
    {"LogOnAFullDisk",
     Needs::root,
     [](FaultFolder& scratch) {
       return withFiles(scratch) && mountFullFileSystem(scratch, "full");
     },
     tavoLogAndRun("full/logg.txt"),
     61,
     {"full/logg.txt", "tavo-redning.sav"}},
    {"SaveOverAStatusOnAReadOnlyDisk", Needs::root,
     [](FaultFolder& scratch) {
       return withFiles(scratch) &&
              mountReadOnlyFileSystem(scratch, "vern", {{"gammel.sav", someStatus}});
     },
     tavoCommand("l", "Filnavn:", "vern/gammel.sav"), 70},
    {"UnreadableMapAsNobody", Needs::nobody,
     [](FaultFolder& scratch) {
       withFiles(scratch);
       makeRootFile(scratch / "kart.txt", someMap, fs::perms::none);
       return true;
     },
     tavoCommand("k", "Filnavn:", "kart.txt"), 70},
    {"SaveOverAReadOnlyStatusAsNobody", Needs::nobody,
     [](FaultFolder& scratch) {
       withFiles(scratch);
       makeRootFile(scratch / "gammel.sav", someStatus,
                    fs::perms::owner_read | fs::perms::others_read);
       return true;
     },
     tavoCommand("l", "Filnavn:", "gammel.sav"), 70},
    {"SaveInAClosedFolderAsNobody", Needs::nobody,
     [](FaultFolder& scratch) {
       withFiles(scratch);
       fs::create_directory(scratch / "laast");
       fs::permissions(scratch / "laast",
                       fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
       return true;
     },
     tavoCommand("l", "Filnavn:", "laast/ny.sav"), 70},
    {"UnreadableStatusAsNobody", Needs::nobody,
     [](FaultFolder& scratch) {
       withFiles(scratch);
       makeRootFile(scratch / "gammel.sav", someStatus, fs::perms::owner_read);
       return true;
     },
     tavoCommand("h", "Filnavn:", "gammel.sav"), 70},
    {"MapWithNoDescriptorLeft", Needs::nothing, withFiles,
     withNoFreeDescriptor(tavoCommand("k", "Filnavn:", "kart.txt")), 67},
    // A name longer than the row is used whole: cut where the row ends, it would name a folder.
    {"MapNamedLongerThanTheRow", Needs::nothing, withFolderOf(71),
     tavoCommand("k", "Filnavn:", std::string(71, 'a') + "/borte/kart.txt"), 76},
};

// tavoedit's dialogs: Tab saves, Enter loads; each asks for a name on row 1.
std::function<void(TmuxPane&, FaultFolder&)> editorDialog(const std::string& key,
                                                          const std::string& name) {
  return [=](TmuxPane& pane, FaultFolder&) {
    pane.sendKeys({key});
    ASSERT_TRUE(pane.waitForRowStart(1, "Navn p\xC3\xA5 fil som skal")) << pane.dump();
    pane.sendText(name);
    pane.sendKeys({"Enter"});
  };
}

bool withMap(FaultFolder& scratch) {
  writeFile(scratch / "kart.txt", someMap);
  return true;
}

// A link that leads into a folder that is not there: the name exists, the file cannot.
bool withBrokenLink(FaultFolder& scratch) {
  withMap(scratch);
  fs::create_symlink("borte/kart.txt", scratch / "lenke");
  return true;
}

const ScreenFault editorFaults[] = {
    {"SaveUnderAnEmptyName", Needs::nothing, withMap, editorDialog("Tab", ""), 52},
    {"LoadUnderAnEmptyName", Needs::nothing, withMap, editorDialog("Enter", ""), 52},
    {"SaveInMissingFolder", Needs::nothing, withMap, editorDialog("Tab", "borte/kart.txt"), 76},
    {"LoadFromMissingFolder", Needs::nothing, withMap, editorDialog("Enter", "borte/kart.txt"), 76},
    {"SaveThroughABrokenLink", Needs::nothing, withBrokenLink, editorDialog("Tab", "lenke"), 53},
    {"SaveOnFullDevice", Needs::nothing, withMap, editorDialog("Tab", "/dev/full"), 61},
    {"SaveOnAFullDisk",
     Needs::root,
     [](FaultFolder& scratch) { return withMap(scratch) && mountFullFileSystem(scratch, "full"); },
     editorDialog("Tab", "full/ny.kart"),
     61,
     {"full/ny.kart"}},
    {"SaveOverAMapOnAReadOnlyDisk", Needs::root,
     [](FaultFolder& scratch) {
       return withMap(scratch) && mountReadOnlyFileSystem(scratch, "vern", {{"kart.txt", someMap}});
     },
     editorDialog("Tab", "vern/kart.txt"), 70},
    {"SaveOverAReadOnlyMapAsNobody", Needs::nobody,
     [](FaultFolder& scratch) {
       makeRootFile(scratch / "kart.txt", someMap, fs::perms::owner_read | fs::perms::others_read);
       return true;
     },
     editorDialog("Tab", "kart.txt"), 70},
    {"LoadAnUnreadableMapAsNobody", Needs::nobody,
     [](FaultFolder& scratch) {
       makeRootFile(scratch / "kart.txt", someMap, fs::perms::none);
       return true;
     },
     editorDialog("Enter", "kart.txt"), 70},
    {"SaveWithNoDescriptorLeft", Needs::nothing, withMap,
     withNoFreeDescriptor(editorDialog("Tab", "ny.kart")), 67},
    {"SaveNamedLongerThanTheRow", Needs::nothing, withFolderOf(51),
     editorDialog("Tab", std::string(51, 'a') + "/borte/ny.kart"), 76},
};

const std::set<std::string> programsOwnFiles = {"pid.txt", "exit.txt", "exit.tmp", "currdna.dnm",
                                                "newdna.dnm"};

void runFault(const ScreenFault& fault, const std::string& programName, const std::string& readyRow,
              int readyRowNumber, const std::string& message) {
  if (!available(fault.needs)) GTEST_SKIP() << "needs root or the user nobody";
  FaultFolder scratch;
  if (!fault.prepare(scratch))
    GTEST_SKIP() << "the file system for this case cannot be mounted here";
  const FolderSnapshot before = snapshotOf(scratch.path(), programsOwnFiles);
  const RunAs runAs = fault.needs == Needs::nobody ? RunAs::nobody : RunAs::tester;
  TmuxPane pane(scratch.path(), startScript(programName, runAs));
  pane.allowWaitsOf(longDeadline);
  ASSERT_TRUE(pane.waitForRow(readyRowNumber, readyRow)) << pane.dump();

  fault.drive(pane, scratch);
  if (::testing::Test::IsSkipped()) return;
  ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
  EXPECT_EQ(exitStatus(scratch.path()), 1);
  const std::string expected = message + " " + std::to_string(fault.code);
  EXPECT_TRUE(pane.waitForText(expected)) << pane.dump();
  EXPECT_EQ(pane.row(1), expected) << "the report stays on the normal screen" << pane.dump();
  EXPECT_FALSE(pane.onAlternateScreen());
  EXPECT_TRUE(pane.cursorShown());
  const FolderSnapshot after = snapshotOf(scratch.path(), programsOwnFiles);
  EXPECT_EQ(changesBetween(before, after, fault.mayAppear), "");
  for (const auto& entry : fs::directory_iterator(scratch.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind(".tavo-save-", 0), std::string::npos)
        << "temporary file left";
  }
}

class TavoFault : public ::testing::TestWithParam<ScreenFault> {};
TEST_P(TavoFault, ReportsItsCodeAndDamagesNothing) {
  runFault(GetParam(), "tavo", tavoMenuLine, 24, "En feil oppstod i programmet. Feilkode:");
}
INSTANTIATE_TEST_SUITE_P(Faults, TavoFault, ::testing::ValuesIn(tavoFaults),
                         [](const auto& testCase) { return testCase.param.name; });

class EditorFault : public ::testing::TestWithParam<ScreenFault> {};
TEST_P(EditorFault, ReportsItsCodeAndDamagesNothing) {
  runFault(GetParam(), "tavoedit", editorHelpLine, 25, "En feil oppstod i programmet. Kode:");
}
INSTANTIATE_TEST_SUITE_P(Faults, EditorFault, ::testing::ValuesIn(editorFaults),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace tavo::reliability

namespace tavo::reliability {
namespace {

// A terminal the full-screen programs cannot use ends them at once with one line on standard
// error that says what failed, status 1, and the terminal as it was.
struct StartRefusal {
  std::string name;
  std::string limits;       // shell commands run before the program
  std::string environment;  // set for the program alone
  std::string message;
  bool takesDescriptors = false;
};

std::ostream& operator<<(std::ostream& out, const StartRefusal& refusal) {
  return out << refusal.name;
}

const StartRefusal refusals[] = {
    {"DumbTerminal", "", "TERM=dumb", "the terminal cannot place the cursor (TERM)"},
    {"UnknownTerminal", "", "TERM=nosuchterminal", "the terminal type is unknown (TERM)"},
    {"NoDescriptorForTheTerminal", "ulimit -n 4; ", "", "no file descriptor left for the terminal",
     true},
    {"NoDescriptorForTheDescription", "ulimit -n 6; ", "",
     "no file descriptor left to read the terminal description", true},
};

class StartUp : public ::testing::TestWithParam<std::tuple<StartRefusal, std::string>> {};

TEST_P(StartUp, RefusesATerminalItCannotUseInOneLine) {
  const auto& [refusal, programName] = GetParam();
  if (refusal.takesDescriptors && sanitizedBuild) GTEST_SKIP() << sanitizerNeedsDescriptors;
  FaultFolder scratch;
  const std::string environment =
      refusal.environment.empty() ? "" : "env " + refusal.environment + " ";
  const std::string run = "sh -c " + shellQuoted(refusal.limits + "exec " + environment +
                                                 shellQuoted(program(programName)));
  TmuxPane pane(scratch.path(),
                "stty -g > before.txt\n" +
                    finishedScript(run + " 2> stderr.txt").append("stty -g > after.txt\n"));
  pane.allowWaitsOf(longDeadline);
  ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
  EXPECT_EQ(exitStatus(scratch.path()), 1);
  EXPECT_EQ(fileText(scratch / "stderr.txt"), programName + ": " + refusal.message + "\n");
  ASSERT_TRUE(eventually([&] { return !fileText(scratch / "after.txt").empty(); }, longDeadline));
  EXPECT_EQ(fileText(scratch / "after.txt"), fileText(scratch / "before.txt"))
      << "the terminal modes";
  EXPECT_FALSE(pane.onAlternateScreen());
}

INSTANTIATE_TEST_SUITE_P(Refusals, StartUp,
                         ::testing::Combine(::testing::ValuesIn(refusals),
                                            ::testing::Values("tavo", "tavoedit")),
                         [](const auto& testCase) {
                           return std::get<0>(testCase.param).name + "_" +
                                  std::get<1>(testCase.param);
                         });

// The gene database of a running tavo is held: a second tavo in the same folder reports 55,
// touches none of the first one's files, and the first one goes on as if nothing had happened.
TEST(SecondTavo, InTheSameFolderReports55AndTheFirstGoesOn) {
  FaultFolder scratch;
  const fs::path first = scratch / "first";
  const fs::path second = scratch / "second";
  fs::create_directories(first);
  fs::create_directories(second);
  // Both panes work in the same folder; each notes its exit status in a folder of its own.
  const std::string inFolder = "cd " + shellQuoted(scratch.path().string()) + "\n";
  TmuxPane running(scratch.path(),
                   inFolder + shellQuoted(program("tavo")) +
                       "\necho $? > first/exit.tmp\nmv first/exit.tmp first/exit.txt\n");
  running.allowWaitsOf(longDeadline);
  ASSERT_TRUE(running.waitForRow(24, tavoMenuLine)) << running.dump();
  const FolderSnapshot before = snapshotOf(scratch.path(), {});

  TmuxPane late(scratch.path(),
                inFolder + shellQuoted(program("tavo")) +
                    "\necho $? > second/exit.tmp\nmv second/exit.tmp second/exit.txt\n");
  late.allowWaitsOf(longDeadline);
  ASSERT_TRUE(waitForExit(second)) << late.dump();
  EXPECT_EQ(exitStatus(second), 1);
  ASSERT_TRUE(late.waitForText("Feilkode:")) << late.dump();
  EXPECT_EQ(late.row(1), "En feil oppstod i programmet. Feilkode: 55");
  EXPECT_EQ(changesBetween(before, snapshotOf(scratch.path(), {"second/exit.txt"}), {}), "");

  running.sendText("f");
  ASSERT_TRUE(running.waitForRowStart(24, "Syklus nr.")) << running.dump();
  running.sendKeys({"F1"});
  ASSERT_TRUE(running.waitForRow(24, tavoMenuLine)) << running.dump();
  running.sendKeys({"Escape"});
  ASSERT_TRUE(waitForExit(first)) << running.dump();
  EXPECT_EQ(exitStatus(first), 0);
}

}  // namespace
}  // namespace tavo::reliability
