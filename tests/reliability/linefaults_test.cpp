// Failures of the two line-mode programs: tavodyr with its replies piped in, and tavostat
// writing its plot to a PNG file. Each case checks the exact message, the exit status 1, and
// that every file that was on disk before is unchanged.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "tests/reliability/childprocess.h"
#include "tests/reliability/faultcase.h"

namespace tavo::reliability {
namespace {

namespace fs = std::filesystem;

// One row of the designer's fault table. `prepare` sets up the fault and `argument` becomes the
// first reply; `code` and `mayAppear` are what the test expects afterwards. The rows are filled by
// position, so the order of the fields matters.
struct LineFault {
  std::string name;
  Needs needs = Needs::nothing;
  // False means that the fault cannot be set up on this machine, and the test is then skipped, not
  // failed.
  std::function<bool(FaultFolder&)> prepare = [](FaultFolder&) { return true; };
  std::string argument;  // the file name typed or given
  int code = 0;          // tavodyr's code
  // Paths relative to the case's folder that the failed run may leave behind; with the default, a
  // new file counts as damage.
  std::set<std::string> mayAppear = {};
};

// GoogleTest prints a failing case's parameter through this operator; without it the struct would
// be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const LineFault& fault) { return out << fault.name; }

// The report up to the colon. The tests add a blank, the code, a blank and a line end, so code 52
// gives "Kode: 52 \n".
const std::string designerReport =
    "En feil oppstod. Sjekk at filnavnet er gyldig,\nog at filen ikke er i bruk. Kode:";

const std::string oldCell = "\x09\x08\x07\x06\x05";
const std::string someMap(1840, '4');

// Returns true every time, so that it can serve as a row's `prepare` by itself or stand before a
// mount in an && chain.
bool withCell(FaultFolder& scratch) {
  writeFile(scratch / "gammel.cel", oldCell);
  return true;
}

const LineFault designerFaults[] = {
    {"EmptyName", Needs::nothing, withCell, "", 52},
    {"MissingFolder", Needs::nothing, withCell, "borte/celle.cel", 76},
    {"BrokenLink", Needs::nothing,
     [](FaultFolder& scratch) {
       withCell(scratch);
       // The target is relative to the link's own folder, where "borte" does not exist, so the
       // link itself is found but leads nowhere. The expected code is 53, while the same path
       // typed directly gives 76.
       fs::create_symlink("borte/celle.cel", scratch / "lenke");
       return true;
     },
     "lenke", 53},
    {"FullDevice", Needs::nothing, withCell, "/dev/full", 61},
    {"FullDisk",
     Needs::root,
     [](FaultFolder& scratch) { return withCell(scratch) && mountFullFileSystem(scratch, "full"); },
     "full/celle.cel",
     61,
     {"full/celle.cel"}},
    {"ReadOnlyDisk", Needs::root,
     [](FaultFolder& scratch) {
       // The old cell is handed to the mount helper because nothing can be written to the disk
       // once it is read-only.
       return withCell(scratch) &&
              mountReadOnlyFileSystem(scratch, "vern", {{"gammel.cel", oldCell}});
     },
     "vern/gammel.cel", 70},
    {"ReadOnlyCellAsNobody", Needs::nobody,
     [](FaultFolder& scratch) {
       // Others may read the file but not write it, so as nobody it is the saving that is refused.
       makeRootFile(scratch / "gammel.cel", oldCell,
                    fs::perms::owner_read | fs::perms::others_read);
       return true;
     },
     "gammel.cel", 70},
    // A pipe nobody reads: opening it for writing would wait for a reader for ever.
    {"PipeNobodyReads", Needs::nothing,
     [](FaultFolder& scratch) {
       // mkfifo gives 0 on success; any other result skips the case.
       return withCell(scratch) && ::mkfifo((scratch / "ror").c_str(), 0666) == 0;
     },
     "ror", 68},
    {"ClosedFolderAsNobody", Needs::nobody,
     [](FaultFolder& scratch) {
       withCell(scratch);
       fs::create_directory(scratch / "laast");
       // Nobody may list and enter the folder but not create anything in it. So the path is found
       // and the expected code is 70, not the 76 of a missing folder.
       fs::permissions(scratch / "laast",
                       fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
       return true;
     },
     "laast/celle.cel", 70},
};

class DesignerFault : public ::testing::TestWithParam<LineFault> {};

// The order matters: the needs are checked before a folder is made, and the snapshot is taken
// after `prepare`, so that the case's own files do not count as changes.
TEST_P(DesignerFault, ReportsItsCodeAndDamagesNothing) {
  const LineFault& fault = GetParam();
  if (!available(fault.needs)) GTEST_SKIP() << "needs root or the user nobody";
  FaultFolder scratch;
  if (!fault.prepare(scratch))
    GTEST_SKIP() << "the file system for this case cannot be mounted here";
  const FolderSnapshot before = snapshotOf(scratch.path(), {});
  std::string replies = fault.argument + "\n";
  // Twenty numbered replies follow the file name, "1" to "20", one to a line. For EmptyName the
  // text starts with a bare line end, which is the empty name.
  for (int gene = 1; gene <= 20; ++gene) replies += std::to_string(gene) + "\n";
  // A pipeline's status is that of its last command, here the designer. Only the designer is run
  // as nobody; printf keeps the test's own user.
  const CommandResult result = runCommand(
      "cd " + shellQuoted(scratch.path().string()) + " && printf %s " + shellQuoted(replies) +
      " | LC_ALL=C.UTF-8 " + (fault.needs == Needs::nobody ? asNobody : "") +
      shellQuoted(program("tavodyr")) + " 2>&1");
  EXPECT_EQ(result.status, 1) << result.output;
  const std::string report = designerReport + " " + std::to_string(fault.code) + " \n";
  // Output shorter than the report would make the subtraction below wrap round and substr throw,
  // so the test stops here first. Only the tail is compared, because the prompts come before it.
  ASSERT_GE(result.output.size(), report.size()) << result.output;
  EXPECT_EQ(result.output.substr(result.output.size() - report.size()), report) << result.output;
  EXPECT_EQ(changesBetween(before, snapshotOf(scratch.path(), {}), fault.mayAppear), "");
}

// The row's name becomes the end of the test's name, as in
// Faults/DesignerFault.ReportsItsCodeAndDamagesNothing/EmptyName. It must therefore be unique and
// hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Faults, DesignerFault, ::testing::ValuesIn(designerFaults),
                         [](const auto& testCase) { return testCase.param.name; });

// The program needs its descriptors to start at all, so the limit is lowered only once it
// waits for the file name.
TEST(DesignerFaultWhileRunning, NoDescriptorLeftForTheCellFile) {
  if (sanitizedBuild) GTEST_SKIP() << sanitizerNeedsDescriptors;
  FaultFolder scratch;
  withCell(scratch);
  const FolderSnapshot before = snapshotOf(scratch.path(), {});
  ChildProcess designer(scratch.path().string(), {program("tavodyr")});
  ASSERT_TRUE(designer.waitForOutput("ny fil: ")) << designer.output();
  const std::string pid = std::to_string(designer.pid());
  // The limit is one above the highest descriptor allowed. If 3 is the lowest free one, a limit of
  // 3 leaves 0 to 2 working and makes the next open fail.
  const std::string limit = std::to_string(lowestFreeDescriptor(pid));
  ASSERT_EQ(runCommand("prlimit --pid " + pid + " --nofile=" + limit + ":" + limit).status, 0);
  designer.write("celle.cel\n1\n");
  EXPECT_EQ(designer.finish(), 1) << designer.output();
  EXPECT_NE(designer.output().find(designerReport + " 67 \n"), std::string::npos)
      << designer.output();
  EXPECT_EQ(changesBetween(before, snapshotOf(scratch.path(), {}), {}), "");
}

// A reply without a line end is read a bounded piece at a time, never held whole: a line of
// 40 MB costs the designer no more memory than a short one.
TEST(DesignerLongLine, IsNeverHeldWhole) {
  if (sanitizedBuild) GTEST_SKIP() << "the sanitizers' own memory hides the designer's";
  FaultFolder scratch;
  // The order of the redirections counts: standard error goes to the pipe first, then standard
  // output is thrown away. The peak is written last, so tail finds it even after an error report.
  // It covers the designer alone, not head or tr.
  const CommandResult result =
      runCommand("cd " + shellQuoted(scratch.path().string()) +
                 " && (echo celle.cel; head -c 40000000 /dev/zero | tr '\\0' 5) | " +
                 "/usr/bin/time -f 'peak %M' " + shellQuoted(program("tavodyr")) +
                 " 2>&1 >/dev/null | tail -1");
  // Also catches a missing time command; the number is read from offset 5, just after "peak ".
  ASSERT_EQ(result.output.rfind("peak ", 0), 0u) << result.output;
  const long peakKb = std::atol(result.output.c_str() + 5);
  // 40,000,000 bytes are about 39,000 KB, so a designer that held the whole line would go well
  // past this limit of 20,480 KB.
  EXPECT_LT(peakKb, 20 * 1024) << result.output;
}

// tavostat's PNG form: the log is the argument, the picture goes to "plott.png" unless the
// case names another (after a "|").
struct PlotFault {
  std::string name;
  Needs needs = Needs::nothing;
  std::function<bool(FaultFolder&)> prepare = [](FaultFolder&) { return true; };
  std::string log;
  std::string png = "plott.png";
  std::string message;  // after "tavostat: "
  std::set<std::string> mayAppear = {};
};

std::ostream& operator<<(std::ostream& out, const PlotFault& fault) { return out << fault.name; }

// A log the plotter can read, so that the picture cases get as far as writing the picture.
const std::string oneRecord =
    " 2 \r\n 1 \r\n 10 \r\n 0 \r\n 1839 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n";

// Besides the log it leaves an older picture file, whose text would show any overwriting in the
// snapshots.
bool withLog(FaultFolder& scratch) {
  writeFile(scratch / "logg.txt", oneRecord);
  writeFile(scratch / "gammel.png", "not a picture");
  return true;
}

// The expected messages start with the file that failed, log or picture; only EmptyLogName has no
// name to put there.
const PlotFault plotFaults[] = {
    {"MissingLog", Needs::nothing, withLog, "mangler.txt", "plott.png",
     "mangler.txt: failure 53: File not found"},
    {"LogInMissingFolder", Needs::nothing, withLog, "borte/logg.txt", "plott.png",
     "borte/logg.txt: failure 76: Path not found"},
    {"EmptyLogName", Needs::nothing, withLog, "", "plott.png",
     "failure 52: Bad file name or number"},
    {"LogIsAFolder", Needs::nothing,
     [](FaultFolder& scratch) {
       fs::create_directory(scratch / "mappe");
       return withLog(scratch);
     },
     "mappe", "plott.png", "mappe: failure 75: Path/File access error"},
    {"UnreadableLogAsNobody", Needs::nobody,
     [](FaultFolder& scratch) {
       withLog(scratch);
       // Replaces the log just written with one that only its owner can read, so nobody is refused
       // at the opening.
       makeRootFile(scratch / "logg.txt", oneRecord, fs::perms::owner_read);
       return true;
     },
     "logg.txt", "plott.png", "logg.txt: failure 70: Permission denied"},
    {"PictureOnFullDevice", Needs::nothing, withLog, "logg.txt", "/dev/full",
     "/dev/full: failure 61: Disk full"},
    {"PictureInMissingFolder", Needs::nothing, withLog, "logg.txt", "borte/plott.png",
     "borte/plott.png: failure 76: Path not found"},
    {"PictureOnAFullDisk",
     Needs::root,
     [](FaultFolder& scratch) { return withLog(scratch) && mountFullFileSystem(scratch, "full"); },
     "logg.txt",
     "full/plott.png",
     "full/plott.png: failure 61: Disk full",
     {"full/plott.png"}},
    {"PictureOverAReadOnlyDisk", Needs::root,
     [](FaultFolder& scratch) {
       return withLog(scratch) && mountReadOnlyFileSystem(scratch, "vern", {{"gammel.png", "old"}});
     },
     "logg.txt", "vern/gammel.png", "vern/gammel.png: failure 70: Permission denied"},
    {"PictureOverAReadOnlyFileAsNobody", Needs::nobody,
     [](FaultFolder& scratch) {
       withLog(scratch);
       makeRootFile(scratch / "gammel.png", "old", fs::perms::owner_read | fs::perms::others_read);
       return true;
     },
     "logg.txt", "gammel.png", "gammel.png: failure 70: Permission denied"},
};

class PlotterFault : public ::testing::TestWithParam<PlotFault> {};

// Runs like the designer's test, but compares the whole output: a failing plotter may print its
// one message and nothing else. Standard input is /dev/null, so it cannot wait for a terminal.
TEST_P(PlotterFault, ReportsTheSystemsMessageAndDamagesNothing) {
  const PlotFault& fault = GetParam();
  if (!available(fault.needs)) GTEST_SKIP() << "needs root or the user nobody";
  FaultFolder scratch;
  if (!fault.prepare(scratch))
    GTEST_SKIP() << "the file system for this case cannot be mounted here";
  const FolderSnapshot before = snapshotOf(scratch.path(), {});
  const std::string user = fault.needs == Needs::nobody ? asNobody : "";
  const CommandResult result =
      runCommand("cd " + shellQuoted(scratch.path().string()) + " && LC_ALL=C.UTF-8 " + user +
                 shellQuoted(program("tavostat")) + " --png " + shellQuoted(fault.png) + " " +
                 shellQuoted(fault.log) + " 2>&1 </dev/null");
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_EQ(result.output, "tavostat: " + fault.message + "\n");
  EXPECT_EQ(changesBetween(before, snapshotOf(scratch.path(), {}), fault.mayAppear), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, PlotterFault, ::testing::ValuesIn(plotFaults),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace tavo::reliability
