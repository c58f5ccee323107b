// Saves that must work where a save through a temporary file and a rename cannot keep everything,
// and reads of files the user may read but not write, in a real terminal: the map editor's Tab
// and tavo's L and C. Each case checks that the program goes on and what the files hold after.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <functional>
#include <span>
#include <string>

#include "simulator/core/statusimage.h"
#include "tests/reliability/faultcase.h"
#include "tests/support/folderfiles.h"

namespace tavo::reliability {
namespace {

namespace fs = std::filesystem;
using testing::statusOf;

// 1840 cells, and the first 80 are what the editor shows on row 1. That row, all 3s, is how the
// load case knows that the map has been read.
const std::string oldMap(1840, '3');
// The editor's map after 77 is typed at its first position: two typed cells and 1838 zeros, 1840
// in all. It differs from oldMap in every cell, so a file left as it was cannot pass for a saved
// one.
const std::string typedMap = "77" + std::string(1838, '0');
const std::string oldStatus(statusFileLength, '\x14');
// Twenty bytes that count from 1 to 20, so the gene row that V shows starts with " 1  2  3  4" and
// proves that this very cell was placed.
const std::string cell(
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14", 20);

uid_t nobodyUid() { return ::getpwnam("nobody")->pw_uid; }

// Giving a file to another user takes privilege, so the cases that come here ask for Needs::root
// or Needs::nobody.
void giveToNobody(const fs::path& path) {
  const passwd* nobody = ::getpwnam("nobody");
  ::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid);
}

bool isStatus(const std::string& bytes) {
  return decodeStatus(testing::bytesOf(bytes)).has_value();
}

enum class Program { tavo, tavoedit };

// One row of the table below. The test runs `prepare`, drives the program with `command` and
// `file`, and calls `check` only once the program has ended.
struct KeptCase {
  std::string name;
  Program program = Program::tavoedit;
  // Decides whether the case can run here; Needs::nobody also makes the program itself run as that
  // user.
  Needs needs = Needs::nothing;
  // False skips the case instead of failing it.
  std::function<bool(FaultFolder&)> prepare;
  std::string command;  // tavo's letter or the editor's key
  // Relative to the scratch folder; the test puts "../" in front, since the program runs one
  // folder further down.
  std::string file;
  bool replaces = false;  // tavo asks whether to replace an existing file
  // What the folder must show afterwards: "" when it does, a description of what is wrong else.
  std::function<std::string(FaultFolder&)> check;
};

std::ostream& operator<<(std::ostream& out, const KeptCase& kept) { return out << kept.name; }

// `what` words the state that should hold, not the fault. Results are joined with +, so two failed
// conditions read "first; second; " and none at all gives "".
std::string expect(bool condition, const std::string& what) { return condition ? "" : what + "; "; }

// A disk with no room for a copy of the file, which the file itself holds.
bool fullDiskWith(FaultFolder& scratch, const std::string& name, const std::string& bytes) {
  // Room for the file and about 100 KB more: 40000 bytes give 39 + 100, so "size=139k".
  if (!scratch.mountTmpfs("full", "size=" + std::to_string(bytes.size() / 1024 + 100) + "k"))
    return false;
  writeFile(scratch / "full" / name, bytes);
  // The file is written first and so has its blocks; dd then takes what is left. It ends with an
  // error when the disk is full, which is the aim, so its status is not looked at.
  runCommand("dd if=/dev/zero of=" + shellQuoted((scratch / "full" / "fyll").string()) +
             " bs=4096 2>/dev/null");
  return true;
}

// nobody's own file in a folder only root may write to.
bool inClosedFolder(FaultFolder& scratch, const std::string& name, const std::string& bytes) {
  fs::create_directory(scratch / "laast");
  // Others may list and enter the folder but create or rename nothing in it, so a save can only go
  // into the existing file.
  fs::permissions(scratch / "laast",
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  writeFile(scratch / "laast" / name, bytes);
  giveToNobody(scratch / "laast" / name);
  return true;
}

const KeptCase keptCases[] = {
    {"MapOverAHardLink", Program::tavoedit, Needs::nothing,
     [](FaultFolder& scratch) {
       writeFile(scratch / "kart.txt", oldMap);
       // A rename over kart.txt would put a new file under that name and leave andre.txt with the
       // old map, so the check reads the other name and counts the links.
       fs::create_hard_link(scratch / "kart.txt", scratch / "andre.txt");
       return true;
     },
     "Tab", "kart.txt", false,
     [](FaultFolder& scratch) {
       return expect(fileText(scratch / "andre.txt") == typedMap,
                     "the other name shows the new map") +
              expect(statusOf(scratch / "kart.txt").st_nlink == 2, "the two names stay one file");
     }},
    {"MapOverAnotherUsersFile", Program::tavoedit, Needs::root,
     [](FaultFolder& scratch) {
       writeFile(scratch / "kart.txt", oldMap);
       giveToNobody(scratch / "kart.txt");
       return true;
     },
     "Tab", "kart.txt", false,
     [](FaultFolder& scratch) {
       return expect(fileText(scratch / "kart.txt") == typedMap, "the file holds the new map") +
              expect(statusOf(scratch / "kart.txt").st_uid == nobodyUid(),
                     "the file keeps its owner");
     }},
    {"MapThroughALinkToAMissingFile", Program::tavoedit, Needs::nothing,
     [](FaultFolder& scratch) {
       fs::create_directory(scratch / "kart");
       // The target is relative to the link's own folder, so it means kart/ny.kart in scratch
       // wherever the program runs. The folder exists, the file does not: the save has to create
       // it through the link.
       fs::create_symlink("kart/ny.kart", scratch / "lenke");
       return true;
     },
     "Tab", "lenke", false,
     [](FaultFolder& scratch) {
       return expect(fs::is_symlink(scratch / "lenke"), "the link stays") +
              expect(fileText(scratch / "kart" / "ny.kart") == typedMap,
                     "the link's file holds the map");
     }},
    {"MapOverAFileOnAFullDisk", Program::tavoedit, Needs::root,
     [](FaultFolder& scratch) {
       // Longer than a map, so the check can see that the 38160 bytes after the first 1840 survive
       // the save.
       return fullDiskWith(scratch, "kart.txt", std::string(40000, '3'));
     },
     "Tab", "full/kart.txt", false,
     [](FaultFolder& scratch) {
       return expect(
           fileText(scratch / "full" / "kart.txt") == typedMap + std::string(40000 - 1840, '3'),
           "the map over the old file, its tail kept");
     }},
    {"MapInAClosedFolderAsNobody", Program::tavoedit, Needs::nobody,
     [](FaultFolder& scratch) { return inClosedFolder(scratch, "kart.txt", oldMap); }, "Tab",
     "laast/kart.txt", false,
     [](FaultFolder& scratch) {
       return expect(fileText(scratch / "laast" / "kart.txt") == typedMap,
                     "the file holds the new map");
     }},
    {"ReadOnlyMapLoadedAsNobody", Program::tavoedit, Needs::nobody,
     [](FaultFolder& scratch) {
       // Readable by nobody but not writable, so an open that also asks for writing would be
       // refused.
       makeRootFile(scratch / "kart.txt", oldMap, fs::perms::owner_read | fs::perms::others_read);
       return true;
     },
     "Enter", "kart.txt", false,
     [](FaultFolder& scratch) {
       return expect(fileText(scratch / "kart.txt") == oldMap, "the file is unchanged");
     }},
    {"StatusOverAFileOnAFullDisk", Program::tavo, Needs::root,
     [](FaultFolder& scratch) { return fullDiskWith(scratch, "gammel.sav", oldStatus); }, "l",
     "full/gammel.sav", true,
     [](FaultFolder& scratch) {
       return expect(isStatus(fileText(scratch / "full" / "gammel.sav")), "a whole status");
     }},
    {"StatusInAClosedFolderAsNobody", Program::tavo, Needs::nobody,
     [](FaultFolder& scratch) { return inClosedFolder(scratch, "gammel.sav", oldStatus); }, "l",
     "laast/gammel.sav", true,
     [](FaultFolder& scratch) {
       return expect(isStatus(fileText(scratch / "laast" / "gammel.sav")), "a whole status");
     }},
    {"ReadOnlyCellPlacedAsNobody", Program::tavo, Needs::nobody,
     [](FaultFolder& scratch) {
       makeRootFile(scratch / "celle.cel", cell, fs::perms::owner_read | fs::perms::others_read);
       return true;
     },
     "c", "celle.cel", false,
     [](FaultFolder& scratch) {
       return expect(fileText(scratch / "celle.cel") == cell, "the cell file is unchanged");
     }},
};

class KeptSave : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptSave, WorksAndKeepsWhatTheFileWas) {
  const KeptCase& kept = GetParam();
  if (!available(kept.needs)) GTEST_SKIP() << "needs root or the user nobody";
  FaultFolder scratch;
  if (!kept.prepare(scratch))
    GTEST_SKIP() << "the file system for this case cannot be mounted here";
  const bool isTavo = kept.program == Program::tavo;
  const bool asNobodyUser = kept.needs == Needs::nobody;
  const std::string command =
      (asNobodyUser ? asNobody : "") + shellQuoted(program(isTavo ? "tavo" : "tavoedit"));
  // tavo keeps its gene database in the folder it runs in: a folder of its own for nobody.
  const fs::path runIn = scratch / "run";
  fs::create_directory(runIn);
  // The program may run as nobody, who must be able to create files here.
  fs::permissions(runIn, fs::perms::all);
  // The terminal belongs to the user who started the pane; the chmod comes before the program so
  // that nobody can open it too.
  TmuxPane pane(scratch.path(), "cd " + shellQuoted(runIn.string()) + "\n" +
                                    (asNobodyUser ? "chmod 666 \"$(tty)\"\n" : "") +
                                    finishedScript(command));
  pane.allowWaitsOf(longDeadline);
  ASSERT_TRUE(isTavo ? pane.waitForRow(24, tavoMenuLine) : pane.waitForRow(25, editorHelpLine))
      << pane.dump();
  const std::string file = "../" + kept.file;
  if (isTavo) {
    pane.sendText(kept.command);
    ASSERT_TRUE(pane.waitForRowStart(1, "Filnavn:")) << pane.dump();
    pane.sendText(file);
    pane.sendKeys({"Enter"});
    if (kept.replaces) {
      ASSERT_TRUE(pane.waitForRowStart(1, "Filen eksisterer.")) << pane.dump();
      pane.sendText("j");
      pane.sendKeys({"Enter"});
    }
    // Row 1 must be free of the prompt, the question and the "Lagrer" message before the next key
    // is sent, or Esc could arrive while the save is still going on.
    ASSERT_TRUE(eventually(
        [&] {
          return pane.row(1).find("Filnavn:") == std::string::npos &&
                 pane.row(1).find("Filen eksisterer") == std::string::npos &&
                 pane.row(1).find("Lagrer") == std::string::npos;
        },
        longDeadline))
        << pane.dump();
    if (kept.command == "c") {
      // The cell stands under the cursor: V shows its genes.
      pane.sendText("v");
      ASSERT_TRUE(pane.waitForRowStart(24, " 1  2  3  4")) << pane.dump();
    }
  } else {
    const bool load = kept.command == "Enter";
    // Two typed cells move the position from 1 to 3; waiting for that makes sure both are in the
    // map before Tab saves it.
    if (!load) {
      pane.sendText("77");
      ASSERT_TRUE(pane.waitForRow(24, "Posisjon:  3")) << pane.dump();
    }
    pane.sendKeys({kept.command});
    ASSERT_TRUE(pane.waitForRowStart(1, "Navn p\xC3\xA5 fil som skal")) << pane.dump();
    pane.sendText(file);
    pane.sendKeys({"Enter"});
    // The map's first row is back where the prompt stood: the old map after a load, the typed one
    // after a save.
    ASSERT_TRUE(pane.waitForRow(1, load ? oldMap.substr(0, 80) : typedMap.substr(0, 80)))
        << pane.dump();
  }
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(waitForExit(runIn)) << pane.dump();
  EXPECT_EQ(exitStatus(runIn), 0) << pane.dump();
  EXPECT_EQ(kept.check(scratch), "");
  // Walks the whole scratch tree, since a temporary file could lie beside the target in laast,
  // full or kart as well as in the run folder.
  for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind(".tavo-save-", 0), std::string::npos)
        << "temporary file left";
  }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Saves, KeptSave, ::testing::ValuesIn(keptCases),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace tavo::reliability
