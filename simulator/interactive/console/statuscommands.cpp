#include "simulator/interactive/console/statuscommands.h"

#include <sys/stat.h>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "shared/codepage.h"
#include "shared/console/lineinput.h"
#include "shared/failures.h"
#include "shared/posixfile.h"
#include "shared/refusal.h"
#include "shared/replacelock.h"
#include "shared/systemcalls.h"
#include "shared/wholefile.h"
#include "simulator/core/sizedstatusimage.h"
#include "simulator/core/statusimage.h"
#include "simulator/interactive/console/answers.h"
#include "simulator/interactive/console/notice.h"
#include "simulator/interactive/display.h"
#include "simulator/interactive/outputlocks.h"
#include "simulator/runfiles/lineagefiles.h"
#include "simulator/runfiles/statusfile.h"

namespace tavo {

namespace {

void returnToCursor(Simulator& sim) {
  sim.screen.locate(sim.console.cursorRow, sim.console.cursorColumn);
}

std::string askForName(Simulator& sim) {
  sim.screen.setColours(15, 0);
  sim.screen.locate(1, 1);
  std::string name = lineInput(sim.screen, sim.keyboard, "Filnavn: ");
  drawTopRow(sim);
  return name;
}

// "Lagrer name..." or "Henter name..." in the colours drawTopRow left. A long name is cut at
// the end of row 1 so that the text never reaches into the map's second row.
void announce(Simulator& sim, const std::string& verb, const std::string& name) {
  sim.screen.locate(1, 1);
  sim.screen.write((verb + name + "...").substr(0, screenColumns));
}

// What is under the name, or nothing when the name is missing; any other error is a failure. A
// name whose folder is missing is the failure "Path not found" once the save makes the file.
std::optional<struct stat> lookUp(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return status;
  if (errno == ENOENT) return std::nullopt;
  throwErrno(errno, path);
}

bool confirmReplace(Simulator& sim) {
  drawTopRow(sim);
  sim.screen.setColours(15, 0);
  sim.screen.locate(1, 1);
  const std::string answer =
      lineInput(sim.screen, sim.keyboard, "Filen eksisterer. Vil du erstatte denne (J/N)? ");
  return answeredYes(answer);
}

bool isRegularFile(const PosixFile& file) {
  struct stat status {};
  if (::fstat(file.descriptor(), &status) != 0) throwErrno(errno, file.name());
  return S_ISREG(status.st_mode);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The gene database and the statistics log must stay the files the program holds open: the
// database's lock keeps a second simulator out of this folder, and the census appends to the
// log through its open descriptor. A save over one of them is written into it in place. A
// database file that is missing (a database in memory) is not the target; one that cannot be
// looked at is a failure, since replacing it would lose the program's hold on it.
bool heldOpen(const Simulator& sim, const PosixFile& file) {
  const SystemCalls& calls = systemCalls();
  struct stat target {};
  if (calls.fstat(file.descriptor(), &target) != 0) throwErrno(errno, file.name());
  struct stat held {};
  for (const char* name : {currentGenerationFile, nextGenerationFile}) {
    if (calls.stat(name, &held) == 0) {
      if (sameFile(held, target)) return true;
    } else if (errno != ENOENT) {
      throwErrno(errno, name);
    }
  }
  if (!sim.statistics.writer.isOpen()) return false;
  if (calls.fstat(sim.statistics.writer.descriptor(), &held) != 0) {
    throwErrno(errno, sim.statistics.writer.name());
  }
  return sameFile(held, target);
}

// The old file is only read: the new status replaces it whole through the interactive writer,
// and it starts from the old bytes so that everything the layout does not write keeps its value.
// A file the program holds open is written in place instead of being replaced. The file of a
// world of another size has none of the layout's bytes: it is replaced, tail and all.
void writeStatus(Simulator& sim, const std::string& path, const PosixFile* old) {
  std::vector<std::uint8_t> image;
  const bool plainOld = old != nullptr && isRegularFile(*old);
  if (plainOld) {
    image.resize(statusImageLength);
    image.resize(old->readAt(image, 0));
  }
  const OldTail tail = hasSizedMagic(image) ? OldTail::drop : OldTail::keep;
  // A journaled session's save is the one its replay writes, events state and all.
  SavedWorld saved = savedWorldOf(sim.world);
  saved.schedule = sim.journal.replayState();
  encodeStatus(saved, image);
  if (plainOld && heldOpen(sim, *old)) {
    PosixFile held(path, OpenMode::writeExisting);
    held.writeAt(image, 0);
    held.close();
  } else {
    writeWholeFile(path, image, WritePolicy::interactive, tail);
  }
  writeLineageFiles(sim.world, sim.lineageFiles);
}

// The lock a batch run or a script holds on a file they write whole: such a file is refused on
// the top row. A lock that cannot be taken for another reason (a missing folder) leaves the
// save to succeed or fail on its own.
std::optional<ReplaceLock> lockUnlessInUse(Simulator& sim, const std::string& path) {
  try {
    return ReplaceLock(path);
  } catch (const Refusal&) {
    showNotice(sim, fileInUseNotice);
    returnToCursor(sim);
    return std::nullopt;
  } catch (const Failure&) {
    return ReplaceLock();
  }
}

// The lineage files go with the save, and a population snapshot of a name of its own is one
// more file that another run may write.
std::optional<ReplaceLock> lockSnapshotUnlessInUse(Simulator& sim) {
  const std::optional<std::string> name = snapshotOfItsOwn(sim.lineageFiles, sim.world.cycleNumber);
  return name ? lockUnlessInUse(sim, *name) : ReplaceLock();
}

std::string sizeText(WorldSize size) {
  return std::to_string(size.rows) + " x " + std::to_string(size.columns);
}

// What H says of the status file of a world of another size (rows x columns): that world cannot
// be shown here.
std::string otherSizeNotice(WorldSize file, WorldSize world) {
  return "Filen har en verden p\x86 " + sizeText(file) + ", ikke " + sizeText(world) +
         ". Trykk en tast.";
}

}  // namespace

std::optional<OperatorAction> askStatusSave(Simulator& sim) {
  const std::string name = askForName(sim);
  if (name.empty()) {
    returnToCursor(sim);
    return std::nullopt;
  }
  announce(sim, "Lagrer ", name);
  const std::string path = fileNameFromCp865(name);
  if (path.empty()) throw Failure(failure::badFileNameOrNumber);
  std::optional<ReplaceLock> lock = lockUnlessInUse(sim, path);
  if (!lock) return std::nullopt;
  std::optional<ReplaceLock> snapshot = lockSnapshotUnlessInUse(sim);
  if (!snapshot) return std::nullopt;
  if (!lookUp(path))
    return action::SaveStatus{path, std::nullopt, std::move(*lock), std::move(*snapshot)};
  // A file that may not be written is refused before the question; the old one is only read.
  requireWritable(path);
  PosixFile old(path, OpenMode::readOnly);
  if (old.length() == 0 || confirmReplace(sim))
    return action::SaveStatus{path, std::move(old), std::move(*lock), std::move(*snapshot)};
  old.close();
  drawTopRow(sim);
  returnToCursor(sim);
  return std::nullopt;
}

void saveStatusTo(Simulator& sim, action::SaveStatus& save) {
  writeStatus(sim, save.path, save.old ? &*save.old : nullptr);
  if (save.old) save.old->close();
  drawTopRow(sim);
  returnToCursor(sim);
}

std::optional<OperatorAction> askStatusToLoad(Simulator& sim) {
  const std::string name = askForName(sim);
  if (name.empty()) {
    returnToCursor(sim);
    return std::nullopt;
  }
  announce(sim, "Henter ", name);
  // The whole file is read and checked before anything changes: a typo or a wrong file loses
  // nothing, and the world is never half loaded.
  const std::string path = fileNameFromCp865(name);
  const std::optional<SavedWorld> saved = readStatusFile(path, MissingFile::isNoStatusFile);
  if (!saved || saved->size != sim.world.size) {
    showNotice(sim, saved ? otherSizeNotice(saved->size, sim.world.size)
                          : "Filen er ikke en gyldig statusfil. Trykk en tast.");
    returnToCursor(sim);
    return std::nullopt;
  }
  return change::LoadWorld{*saved, {Loader::console, std::nullopt, path}};
}

}  // namespace tavo
