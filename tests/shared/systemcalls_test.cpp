// The loops around the system calls, under the faults that real disks and signals bring and
// that a plain test cannot provoke: a call interrupted by a signal (EINTR), a read or a write
// that comes back short, a disk that fills up at a chosen byte.

#include "shared/systemcalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "shared/failures.h"
#include "shared/posixfile.h"
#include "shared/signals.h"
#include "shared/wholefile.h"
#include "tests/support/failurecode.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::TempFolder;

// What the fake calls do. Function pointers cannot hold state of their own, so the fakes share
// this one; each test starts from a fresh one.
struct Faults {
  bool interruptEach = false;       // every call fails with EINTR once before it is made
  std::size_t largestTransfer = 0;  // at most this many bytes a call; 0 for no limit
  off_t diskFullAt = -1;            // the byte of a file from which writes find the disk full
  bool onlyTemporaryFiles = false;  // the disk is full for the save's temporary file alone
  int calls = 0;                    // calls the fakes saw
};
Faults faults;

int interruptions = 0;  // calls the fakes failed with EINTR

bool interrupted() {
  ++faults.calls;
  if (!faults.interruptEach || faults.calls % 2 == 0) return false;
  ++interruptions;
  errno = EINTR;
  return true;
}

std::size_t limited(std::size_t size) {
  return faults.largestTransfer == 0 ? size : std::min(size, faults.largestTransfer);
}

bool isTemporaryFile(int descriptor) {
  std::error_code error;
  const auto target =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
  return !error && isTemporaryName(target.filename().string());
}

// How much of a write of `size` bytes at `offset` still fits; -1 with ENOSPC when nothing does.
ssize_t roomFor(int descriptor, std::size_t size, off_t offset) {
  if (faults.diskFullAt < 0 || (faults.onlyTemporaryFiles && !isTemporaryFile(descriptor))) {
    return static_cast<ssize_t>(size);
  }
  if (offset >= faults.diskFullAt) {
    errno = ENOSPC;
    return -1;
  }
  return static_cast<ssize_t>(
      std::min<off_t>(static_cast<off_t>(size), faults.diskFullAt - offset));
}

off_t positionOf(int descriptor) { return ::lseek(descriptor, 0, SEEK_CUR); }

SystemCalls faultyCalls() {
  SystemCalls calls;
  calls.open = [](const char* path, int flags, mode_t permissions) {
    return interrupted() ? -1 : ::open(path, flags, permissions);
  };
  calls.read = [](int descriptor, void* buffer, std::size_t size) -> ssize_t {
    return interrupted() ? -1 : ::read(descriptor, buffer, limited(size));
  };
  calls.pread = [](int descriptor, void* buffer, std::size_t size, off_t offset) -> ssize_t {
    return interrupted() ? -1 : ::pread(descriptor, buffer, limited(size), offset);
  };
  calls.write = [](int descriptor, const void* bytes, std::size_t size) -> ssize_t {
    if (interrupted()) return -1;
    const ssize_t room = roomFor(descriptor, limited(size), positionOf(descriptor));
    return room < 0 ? -1 : ::write(descriptor, bytes, static_cast<std::size_t>(room));
  };
  calls.pwrite = [](int descriptor, const void* bytes, std::size_t size, off_t offset) -> ssize_t {
    if (interrupted()) return -1;
    const ssize_t room = roomFor(descriptor, limited(size), offset);
    return room < 0 ? -1 : ::pwrite(descriptor, bytes, static_cast<std::size_t>(room), offset);
  };
  return calls;
}

// Puts the faulty calls in place for one test, with fresh faults.
class FaultyCalls {
 public:
  explicit FaultyCalls(const Faults& wanted) : calls_(faultyCalls()) {
    faults = wanted;
    interruptions = 0;
  }
  ~FaultyCalls() { faults = Faults{}; }
  FaultyCalls(const FaultyCalls&) = delete;
  FaultyCalls& operator=(const FaultyCalls&) = delete;

 private:
  ReplacedSystemCalls calls_;
};

// Distinct byte values, so that a lost, doubled or shifted piece shows.
std::vector<std::uint8_t> distinctBytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + 1) % 251);
  return bytes;
}

std::string textOf(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

using testing::failureCodeOf;

// Each way a file is read or written, as the programs use them.
struct Transfer {
  const char* name;
  std::function<std::vector<std::uint8_t>(const std::string& path, std::size_t size)> read;
  std::function<void(const std::string& path, std::span<const std::uint8_t> bytes)> write;
};

const Transfer transfers[] = {
    {"readAt and writeAt",
     [](const std::string& path, std::size_t size) {
       std::vector<std::uint8_t> got(size + 10);
       got.resize(PosixFile(path, OpenMode::readOnly).readAt(got, 0));
       return got;
     },
     [](const std::string& path, std::span<const std::uint8_t> bytes) {
       PosixFile(path, OpenMode::writeCreateTruncate).writeAt(bytes, 0);
     }},
    {"read and append",
     [](const std::string& path, std::size_t size) {
       std::vector<std::uint8_t> got(size + 10);
       got.resize(PosixFile(path, OpenMode::readOnly).read(got));
       return got;
     },
     [](const std::string& path, std::span<const std::uint8_t> bytes) {
       PosixFile(path, OpenMode::appendCreate).append(bytes);
     }},
};

TEST(SystemCalls, TheProgramsUseTheSystemsOwnUnlessATestReplacesThem) {
  EXPECT_EQ(systemCalls().read, realSystemCalls().read);
  {
    FaultyCalls faulty({});
    EXPECT_NE(systemCalls().read, realSystemCalls().read);
    // What the test leaves alone stays the system's own.
    EXPECT_EQ(systemCalls().fsync, realSystemCalls().fsync);
  }
  EXPECT_EQ(systemCalls().read, realSystemCalls().read);
}

TEST(SystemCalls, InterruptedCallsAreMadeAgain) {
  const std::vector<std::uint8_t> bytes = distinctBytes(3000);
  for (const Transfer& transfer : transfers) {
    TempFolder folder;
    const std::string path = folder.file("data");
    {
      FaultyCalls faulty({.interruptEach = true, .largestTransfer = 1000});
      transfer.write(path, bytes);
      // The open and three writes.
      EXPECT_EQ(interruptions, 4) << transfer.name;
    }
    EXPECT_EQ(folder.read("data"), textOf(bytes)) << transfer.name;
    FaultyCalls faulty({.interruptEach = true, .largestTransfer = 1000});
    EXPECT_EQ(transfer.read(path, bytes.size()), bytes) << transfer.name;
    // The open, three reads and the one that finds the end.
    EXPECT_EQ(interruptions, 5) << transfer.name;
  }
}

// A signal that asks the program to end ends the call's loop instead of another try.
TEST(SystemCalls, AnInterruptionByATerminationSignalEndsTheCall) {
  TempFolder folder;
  PosixFile file(folder.make("data", "abc"), OpenMode::readOnly);
  TerminationHandlers handlers;
  std::raise(SIGTERM);
  int status = 0;
  {
    FaultyCalls faulty({.interruptEach = true});
    try {
      std::vector<std::uint8_t> got(3);
      file.readAt(got, 0);
    } catch (const Interrupted& interrupted) {
      status = interrupted.status;
    }
  }
  forgetTerminationSignal();
  EXPECT_EQ(status, 128 + SIGTERM);
}

TEST(SystemCalls, ShortReadsAndWritesGoOnUntilTheWholeIsDone) {
  const std::vector<std::uint8_t> bytes = distinctBytes(1000);
  for (const std::size_t largest : {1u, 3u, 7u}) {
    for (const Transfer& transfer : transfers) {
      const std::string what =
          std::string(transfer.name) + ", " + std::to_string(largest) + " bytes a call";
      TempFolder folder;
      const std::string path = folder.file("data");
      FaultyCalls faulty({.largestTransfer = largest});
      transfer.write(path, bytes);
      EXPECT_GE(faults.calls, static_cast<int>(bytes.size() / largest)) << what;
      EXPECT_EQ(folder.read("data"), textOf(bytes)) << what;
      EXPECT_EQ(transfer.read(path, bytes.size()), bytes) << what;
    }
  }
}

// The bytes before the full disk are written; the failure is "Disk full".
TEST(SystemCalls, AFullDiskAtAChosenByteIsDiskFull) {
  const std::vector<std::uint8_t> bytes = distinctBytes(100);
  for (const off_t fullAt : {off_t{0}, off_t{1}, off_t{37}, off_t{99}}) {
    for (const Transfer& transfer : transfers) {
      const std::string what =
          std::string(transfer.name) + ", full at byte " + std::to_string(fullAt);
      TempFolder folder;
      const std::string path = folder.file("data");
      {
        FaultyCalls faulty({.largestTransfer = 16, .diskFullAt = fullAt});
        EXPECT_EQ(failureCodeOf([&] { transfer.write(path, bytes); }), failure::diskFull) << what;
      }
      EXPECT_EQ(folder.read("data"),
                textOf(std::span(bytes).first(static_cast<std::size_t>(fullAt))))
          << what;
    }
  }
}

// A write that takes nothing and reports nothing would loop for ever; it is a full disk too.
TEST(SystemCalls, AWriteThatTakesNothingIsDiskFull) {
  TempFolder folder;
  SystemCalls calls;
  calls.pwrite = [](int, const void*, std::size_t, off_t) -> ssize_t { return 0; };
  calls.write = [](int, const void*, std::size_t) -> ssize_t { return 0; };
  ReplacedSystemCalls replaced(calls);
  const std::vector<std::uint8_t> bytes = distinctBytes(10);
  for (const Transfer& transfer : transfers) {
    EXPECT_EQ(failureCodeOf([&] { transfer.write(folder.file("data"), bytes); }), failure::diskFull)
        << transfer.name;
  }
}

bool hasTemporaryFile(const TempFolder& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (isTemporaryName(entry.path().filename().string())) return true;
  }
  return false;
}

// A full disk in the middle of a save: a strict save fails and leaves the old file; an
// interactive one writes over the old file, which needs no more room, and the name ends up
// holding the whole new content. Neither leaves its temporary file.
TEST(SystemCalls, ASaveThatMeetsAFullDiskLosesNothing) {
  const std::string old(200, 'o');
  const std::vector<std::uint8_t> bytes = distinctBytes(200);
  for (const off_t fullAt : {off_t{0}, off_t{50}, off_t{199}}) {
    const std::string where = "full at byte " + std::to_string(fullAt);
    {
      TempFolder folder;
      const std::string path = folder.make("save", old);
      FaultyCalls faulty({.largestTransfer = 64, .diskFullAt = fullAt, .onlyTemporaryFiles = true});
      EXPECT_EQ(failureCodeOf([&] { writeWholeFile(path, bytes, WritePolicy::strict); }),
                failure::diskFull)
          << where;
      EXPECT_EQ(folder.read("save"), old) << where;
      EXPECT_FALSE(hasTemporaryFile(folder)) << where;
    }
    {
      TempFolder folder;
      const std::string path = folder.make("save", old);
      FaultyCalls faulty({.largestTransfer = 64, .diskFullAt = fullAt, .onlyTemporaryFiles = true});
      EXPECT_EQ(failureCodeOf([&] { writeWholeFile(path, bytes, WritePolicy::interactive); }), 0)
          << where;
      EXPECT_EQ(folder.read("save"), textOf(bytes)) << where;
      EXPECT_FALSE(hasTemporaryFile(folder)) << where;
    }
  }
}

TEST(SystemCalls, AnInterruptedSaveIsMadeWhole) {
  TempFolder folder;
  const std::string path = folder.make("save", "old");
  const std::vector<std::uint8_t> bytes = distinctBytes(5000);
  for (const WritePolicy policy : {WritePolicy::strict, WritePolicy::interactive}) {
    FaultyCalls faulty({.interruptEach = true, .largestTransfer = 100});
    writeWholeFile(path, bytes, policy);
    EXPECT_EQ(folder.read("save"), textOf(bytes));
    EXPECT_FALSE(hasTemporaryFile(folder));
  }
}

// What a save meets in the calls around its temporary file: the lock on it, and opening the
// folder to flush the rename.
struct SaveCallFault {
  const char* name;
  int lockError;        // the errno of the first lock attempt, 0 for none
  int folderOpenError;  // the errno of the first open of the folder, 0 for none
  int code;             // the failure the save reports, 0 for none
};
SaveCallFault saveCallFault;
int lockCalls = 0;
int folderOpens = 0;

TEST(SystemCalls, TheLockAndTheFolderFlushOfASaveAreHandledOrReported) {
  const SaveCallFault cases[] = {
      {"lock interrupted: taken at the second try", EINTR, 0, 0},
      {"no locks on this file system: saved unlocked", ENOLCK, 0, 0},
      {"folder open interrupted: opened at the second try", 0, EINTR, 0},
      {"folder that cannot be read: nobody can flush it", 0, EACCES, 0},
      {"no descriptor left for the folder: reported", 0, EMFILE, failure::tooManyFiles},
  };
  SystemCalls calls;
  calls.flock = [](int descriptor, int operation) {
    if (++lockCalls == 1 && saveCallFault.lockError != 0) {
      errno = saveCallFault.lockError;
      return -1;
    }
    return ::flock(descriptor, operation);
  };
  calls.open = [](const char* path, int flags, mode_t permissions) {
    if ((flags & O_DIRECTORY) != 0 && ++folderOpens == 1 && saveCallFault.folderOpenError != 0) {
      errno = saveCallFault.folderOpenError;
      return -1;
    }
    return ::open(path, flags, permissions);
  };
  ReplacedSystemCalls replaced(calls);
  const std::vector<std::uint8_t> bytes = distinctBytes(300);
  for (const SaveCallFault& testCase : cases) {
    saveCallFault = testCase;
    lockCalls = 0;
    folderOpens = 0;
    TempFolder folder;
    const std::string path = folder.make("save", "old");
    EXPECT_EQ(failureCodeOf([&] { writeWholeFile(path, bytes, WritePolicy::strict); }),
              testCase.code)
        << testCase.name;
    // The rename came before the flush: the new content is there either way.
    EXPECT_EQ(folder.read("save"), textOf(bytes)) << testCase.name;
    EXPECT_FALSE(hasTemporaryFile(folder)) << testCase.name;
    EXPECT_EQ(lockCalls, testCase.lockError == EINTR ? 2 : 1) << testCase.name;
    EXPECT_EQ(folderOpens, testCase.folderOpenError == EINTR ? 2 : 1) << testCase.name;
  }
}

}  // namespace
}  // namespace tavo
