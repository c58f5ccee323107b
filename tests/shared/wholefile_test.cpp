#include "shared/wholefile.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "shared/failures.h"
#include "shared/systemcalls.h"
#include "tests/support/failurecode.h"
#include "tests/support/folderfiles.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::bytesOf;
using testing::statusOf;
using testing::TempFolder;
using testing::temporaryFiles;

using testing::failureCodeOf;

// A small file system of its own (root only), for a disk with no room left.
class SmallDisk {
 public:
  SmallDisk(const TempFolder& folder, const std::string& size) : point_(folder.file("disk")) {
    fs::create_directory(point_);
    mounted_ =
        ::geteuid() == 0 &&
        std::system(
            ("mount -t tmpfs -o size=" + size + " tmpfs '" + point_ + "' 2>/dev/null").c_str()) ==
            0;
  }
  ~SmallDisk() {
    if (mounted_) std::system(("umount -l '" + point_ + "'").c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  std::string file(const std::string& name) const { return point_ + "/" + name; }
  void fill() const {
    std::system(("dd if=/dev/zero of='" + file("fill") + "' bs=4096 2>/dev/null").c_str());
  }

 private:
  std::string point_;
  bool mounted_ = false;
};

// Runs `action` in a child process as the user nobody; gives its failure code, 0 when it
// succeeded, -1 when the child could not become nobody.
int codeAsNobody(const std::function<void()>& action) {
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0)
      ::_exit(255);
    ::_exit(failureCodeOf(action) & 0xFF);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 254;
  return code == 255 ? -1 : code;
}

bool canBeNobody() { return ::geteuid() == 0 && ::getpwnam("nobody") != nullptr; }

// What a save did: a new file under the name (a rename) or the old one written (in place).
enum class Way { renamed, inPlace };

Way wayOf(const struct stat& before, const std::string& path) {
  const struct stat after = statusOf(path);
  return after.st_ino == before.st_ino && after.st_dev == before.st_dev ? Way::inPlace
                                                                        : Way::renamed;
}

TEST(WholeFile, NewFileHoldsTheBytesAndTheUsualPermissions) {
  TempFolder folder;
  const mode_t mask = ::umask(022);
  for (const WritePolicy policy : {WritePolicy::strict, WritePolicy::interactive}) {
    const std::string name = folder.file(policy == WritePolicy::strict ? "strict" : "interactive");
    writeWholeFile(name, bytesOf("new"), policy);
    EXPECT_EQ(TempFolder::contents(name), "new");
    EXPECT_EQ(statusOf(name).st_mode & 07777, 0644u);
  }
  ::umask(mask);
  EXPECT_EQ(temporaryFiles(folder.path()), 0);
}

TEST(WholeFile, ReplacingKeepsPermissionsAndTheTailWhenAsked) {
  TempFolder folder;
  const struct {
    const char* what;
    WritePolicy policy;
    OldTail tail;
    std::string expected;
  } cases[] = {
      {"strict, tail dropped", WritePolicy::strict, OldTail::drop, "NEW"},
      {"strict, tail kept", WritePolicy::strict, OldTail::keep, "NEW old tail"},
      {"interactive, tail dropped", WritePolicy::interactive, OldTail::drop, "NEW"},
      {"interactive, tail kept", WritePolicy::interactive, OldTail::keep, "NEW old tail"},
  };
  for (const auto& testCase : cases) {
    const std::string name = folder.make("file", "old old tail");
    fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const struct stat before = statusOf(name);
    writeWholeFile(name, bytesOf("NEW"), testCase.policy, testCase.tail);
    EXPECT_EQ(TempFolder::contents(name), testCase.expected) << testCase.what;
    EXPECT_EQ(statusOf(name).st_mode & 07777, 0640u) << testCase.what;
    EXPECT_EQ(wayOf(before, name), Way::renamed) << testCase.what;
  }
  EXPECT_EQ(temporaryFiles(folder.path()), 0);
}

int flushes = 0;

// A strict save flushes the file and its folder; a live one replaces the file as whole by the
// same rename, and waits for the disk nowhere.
TEST(WholeFile, ALiveFileIsReplacedWholeWithoutWaitingForTheDisk) {
  SystemCalls calls;
  calls.fsync = [](int descriptor) {
    ++flushes;
    return ::fsync(descriptor);
  };
  ReplacedSystemCalls replaced(calls);
  TempFolder folder;
  const struct {
    const char* what;
    WritePolicy policy;
    bool flushed;
  } cases[] = {
      {"strict", WritePolicy::strict, true},
      {"live", WritePolicy::live, false},
  };
  for (const auto& testCase : cases) {
    const std::string name = folder.make(testCase.what, "old");
    const struct stat before = statusOf(name);
    flushes = 0;
    writeWholeFile(name, bytesOf("new"), testCase.policy);
    EXPECT_EQ(TempFolder::contents(name), "new") << testCase.what;
    EXPECT_EQ(wayOf(before, name), Way::renamed) << testCase.what;
    EXPECT_EQ(flushes > 0, testCase.flushed) << testCase.what;
  }
  EXPECT_EQ(temporaryFiles(folder.path()), 0);
}

// The streaming form: the name shows nothing of the new content before the commit, and a writer
// given up removes its temporary file.
TEST(WholeFile, StreamingWriterCommitsWholeOrNothing) {
  TempFolder folder;
  const std::string name = folder.make("table.csv", "old");
  {
    WholeFileWriter writer(name, WritePolicy::strict);
    writer.write("a,b\n");
    writer.write(bytesOf("1,2\n"));
    EXPECT_EQ(TempFolder::contents(name), "old");
    EXPECT_EQ(temporaryFiles(folder.path()), 1);
  }
  EXPECT_EQ(TempFolder::contents(name), "old");
  EXPECT_EQ(temporaryFiles(folder.path()), 0);
  for (const WritePolicy policy : {WritePolicy::strict, WritePolicy::interactive}) {
    WholeFileWriter writer(name, policy);
    writer.write("a,b\n");
    writer.write("1,2\n");
    writer.commit();
    EXPECT_EQ(TempFolder::contents(name), "a,b\n1,2\n");
    EXPECT_THROW(writer.write("more"), std::logic_error);
  }
  EXPECT_EQ(temporaryFiles(folder.path()), 0);
}

// Links: the file a link names is written and the link stays; a link to a missing file creates
// that file. A file with a second name is written in place by an interactive save, so both
// names keep showing one file; a strict save gives the name a new file of its own.
TEST(WholeFile, LinksAreFollowedAndHardLinksKeptByInteractiveSaves) {
  TempFolder folder;
  fs::create_directory(folder / "real");
  const std::string target = folder.make("real/target", "old");
  fs::create_symlink("real/target", folder / "link");
  fs::create_symlink("real/missing", folder / "dangling");
  for (const WritePolicy policy : {WritePolicy::strict, WritePolicy::interactive}) {
    writeWholeFile(folder.file("link"), bytesOf("through the link"), policy);
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(TempFolder::contents(target), "through the link");
  }
  writeWholeFile(folder.file("dangling"), bytesOf("created"), WritePolicy::interactive);
  EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
  EXPECT_EQ(folder.read("real/missing"), "created");

  const std::string first = folder.make("first", "old");
  fs::create_hard_link(first, folder / "second");
  writeWholeFile(first, bytesOf("both"), WritePolicy::interactive);
  EXPECT_EQ(folder.read("second"), "both");
  writeWholeFile(first, bytesOf("one"), WritePolicy::strict);
  EXPECT_EQ(folder.read("first"), "one");
  EXPECT_EQ(folder.read("second"), "both");
  EXPECT_EQ(temporaryFiles(folder.path()), 0);
}

TEST(WholeFile, DevicesAreWrittenDirectlyAndFoldersRefused) {
  TempFolder folder;
  fs::create_directory(folder / "folder");
  for (const WritePolicy policy : {WritePolicy::strict, WritePolicy::interactive}) {
    writeWholeFile("/dev/null", bytesOf("gone"), policy);
    EXPECT_EQ(failureCodeOf([&] { writeWholeFile("/dev/full", bytesOf("x"), policy); }),
              failure::diskFull);
    EXPECT_EQ(failureCodeOf([&] { writeWholeFile(folder.file("folder"), bytesOf("x"), policy); }),
              failure::pathFileAccessError);
    EXPECT_EQ(failureCodeOf([&] { writeWholeFile("", bytesOf("x"), policy); }),
              failure::badFileNameOrNumber);
    EXPECT_EQ(failureCodeOf([&] { writeWholeFile(folder.file("none/x"), bytesOf("x"), policy); }),
              failure::pathNotFound);
  }
  EXPECT_EQ(temporaryFiles(folder.path()), 0);
}

// Another user's file that the user may write: a rename would make it the saver's, so the
// interactive save writes it in place; a strict save replaces it.
TEST(WholeFile, AnotherUsersFileIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  TempFolder folder;
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const std::string name = folder.make("theirs", "old content");
  ASSERT_EQ(::chown(name.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const struct stat before = statusOf(name);
  writeWholeFile(name, bytesOf("new"), WritePolicy::interactive);
  EXPECT_EQ(wayOf(before, name), Way::inPlace);
  EXPECT_EQ(statusOf(name).st_uid, nobody->pw_uid);
  EXPECT_EQ(TempFolder::contents(name), "new");
  writeWholeFile(name, bytesOf("strict"), WritePolicy::strict);
  EXPECT_EQ(wayOf(before, name), Way::renamed);
}

// A full disk: there is no room for a copy, but the old file's own blocks hold the new content.
TEST(WholeFile, FullDiskFallsBackToWritingInPlaceOnlyForInteractiveSaves) {
  TempFolder folder;
  SmallDisk disk(folder, "64k");
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  const std::string old(12000, 'o');
  const std::string name = disk.file("save");
  testing::writeFile(name, old);
  disk.fill();
  const std::string same(12000, 'n');
  EXPECT_EQ(failureCodeOf([&] { writeWholeFile(name, bytesOf(same), WritePolicy::strict); }),
            failure::diskFull);
  EXPECT_EQ(TempFolder::contents(name), old);
  EXPECT_EQ(failureCodeOf([&] {
              WholeFileWriter writer(name, WritePolicy::strict);
              writer.write(same);
              writer.commit();
            }),
            failure::diskFull);
  EXPECT_EQ(TempFolder::contents(name), old);

  const struct stat before = statusOf(name);
  writeWholeFile(name, bytesOf(same), WritePolicy::interactive);
  EXPECT_EQ(wayOf(before, name), Way::inPlace);
  EXPECT_EQ(TempFolder::contents(name), same);
  // More than the old file holds: no room even in place, and the old file stays as it was.
  const std::string longer(40000, 'l');
  EXPECT_EQ(failureCodeOf([&] { writeWholeFile(name, bytesOf(longer), WritePolicy::interactive); }),
            failure::diskFull);
  EXPECT_EQ(TempFolder::contents(name), same);
  EXPECT_EQ(temporaryFiles(folder.path()), 0);
}

// As an ordinary user: a file in a folder the user may not write can still be saved in place; a
// file the user may not write is refused by both policies, even in a folder that would allow
// the rename.
TEST(WholeFile, ClosedFoldersAndReadOnlyFiles) {
  if (!canBeNobody()) GTEST_SKIP() << "needs root and the user nobody";
  TempFolder folder;
  const passwd* nobody = ::getpwnam("nobody");
  fs::permissions(folder.path(), fs::perms::all);
  fs::create_directory(folder / "closed");
  const std::string inClosed = folder.make("closed/save", "old");
  ASSERT_EQ(::chown(inClosed.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const std::string readOnly = folder.make("readonly", "old");
  ASSERT_EQ(::chown(readOnly.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::others_read);

  EXPECT_EQ(
      codeAsNobody([&] { writeWholeFile(inClosed, bytesOf("new"), WritePolicy::interactive); }), 0);
  EXPECT_EQ(TempFolder::contents(inClosed), "new");
  EXPECT_EQ(codeAsNobody([&] { writeWholeFile(inClosed, bytesOf("x"), WritePolicy::strict); }),
            failure::permissionDenied);
  EXPECT_EQ(codeAsNobody([&] {
              writeWholeFile(folder.file("closed/new"), bytesOf("x"), WritePolicy::interactive);
            }),
            failure::permissionDenied);
  for (const WritePolicy policy : {WritePolicy::strict, WritePolicy::interactive}) {
    EXPECT_EQ(codeAsNobody([&] { writeWholeFile(readOnly, bytesOf("x"), policy); }),
              failure::permissionDenied);
  }
  EXPECT_EQ(TempFolder::contents(readOnly), "old");
  EXPECT_EQ(temporaryFiles(folder.path()), 0);
}

void makeOld(const std::string& path) {
  const utimbuf twoMinutesAgo{std::time(nullptr) - 120, std::time(nullptr) - 120};
  ::utime(path.c_str(), &twoMinutesAgo);
}

// Only what a killed save of ours can have left is removed: our exact name pattern, a plain
// file, nobody holding its lock, unchanged for a minute.
TEST(WholeFile, CleanUpRemovesOnlyKilledSavesTemporaries) {
  TempFolder folder;
  const struct {
    const char* name;
    bool old;
    bool removed;
  } cases[] = {
      {".tavo-save-a1B2c3", true, true},  {".tavo-save-fresh1", false, false},
      {".tavo-save-notes", true, false},  {".tavo-save-abcdefg", true, false},
      {".tavo-save-ab.def", true, false}, {"tavo-save-abcdef", true, false},
  };
  for (const auto& testCase : cases) {
    folder.make(testCase.name, "x");
    if (testCase.old) makeOld(folder.file(testCase.name));
  }
  // One a running save still holds, and a link that looks like one.
  const std::string locked = folder.make(".tavo-save-LOCKED", "x");
  makeOld(locked);
  const int holder = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const std::string precious = folder.make("precious", "x");
  makeOld(precious);
  fs::create_symlink("precious", folder / ".tavo-save-linkto");

  writeWholeFile(folder.file("save"), bytesOf("new"), WritePolicy::strict);
  for (const auto& testCase : cases) {
    EXPECT_EQ(!folder.exists(testCase.name), testCase.removed) << testCase.name;
  }
  EXPECT_TRUE(folder.exists(".tavo-save-LOCKED"));
  EXPECT_TRUE(fs::is_symlink(folder / ".tavo-save-linkto"));
  EXPECT_TRUE(folder.exists("precious"));
  ::close(holder);
}

// A run reads a folder for killed saves' files at its first save there, and later looks again
// only at the ones that could not be told then; what a save killed after that leaves is for the
// next run to find. So a save's cost does not grow with the folder.
TEST(WholeFile, CleanUpReadsAFolderOnceAndThenWatchesWhatItCouldNotTell) {
  TempFolder folder;
  const std::string young = folder.make(".tavo-save-young1", "x");
  const std::string held = folder.make(".tavo-save-held01", "x");
  makeOld(held);
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  writeWholeFile(folder.file("save"), bytesOf("first"), WritePolicy::strict);
  EXPECT_TRUE(folder.exists(".tavo-save-young1"));
  EXPECT_TRUE(folder.exists(".tavo-save-held01"));

  makeOld(young);
  ::close(holder);
  makeOld(folder.make(".tavo-save-later1", "x"));
  for (const WritePolicy policy : {WritePolicy::interactive, WritePolicy::strict}) {
    writeWholeFile(folder.file("save"), bytesOf("again"), policy);
  }
  EXPECT_FALSE(folder.exists(".tavo-save-young1")) << "a minute old now";
  EXPECT_FALSE(folder.exists(".tavo-save-held01")) << "unlocked now";
  EXPECT_TRUE(folder.exists(".tavo-save-later1")) << "the folder was read again";
  EXPECT_EQ(folder.read("save"), "again");
}

TEST(NumberedFile, TakesTheFirstFreeNameAndNeverFollowsALink) {
  TempFolder folder;
  const std::string stem = folder.file("tavoedit-redning");
  EXPECT_EQ(writeNumberedFile(stem, ".kart", bytesOf("one")), stem + ".kart");
  EXPECT_EQ(writeNumberedFile(stem, ".kart", bytesOf("two")), stem + "-1.kart");
  fs::create_symlink("elsewhere", folder / "tavoedit-redning-2.kart");
  EXPECT_EQ(writeNumberedFile(stem, ".kart", bytesOf("three")), stem + "-3.kart");
  EXPECT_EQ(folder.read("tavoedit-redning.kart"), "one");
  EXPECT_EQ(folder.read("tavoedit-redning-1.kart"), "two");
  EXPECT_EQ(folder.read("tavoedit-redning-3.kart"), "three");
  EXPECT_FALSE(folder.exists("elsewhere"));
  EXPECT_EQ(failureCodeOf([&] { writeNumberedFile(folder.file("none/x"), ".kart", bytesOf("x")); }),
            failure::pathNotFound);
}

TEST(NumberedFile, AFailedWriteLeavesNothing) {
  TempFolder folder;
  SmallDisk disk(folder, "64k");
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  disk.fill();
  EXPECT_EQ(failureCodeOf([&] {
              writeNumberedFile(disk.file("rescue"), ".sav", bytesOf(std::string(9000, 'x')));
            }),
            failure::diskFull);
  EXPECT_FALSE(fs::exists(disk.file("rescue.sav")));
}

}  // namespace
}  // namespace tavo
