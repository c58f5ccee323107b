#include "shared/replacelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "shared/appendlock.h"
#include "shared/failures.h"
#include "shared/filenamed.h"
#include "shared/refusal.h"
#include "shared/retry.h"
#include "shared/systemcalls.h"

namespace tavo {

namespace {

// A lock file that another run removed at the moment it was taken is opened again; a name that
// keeps changing under the run is treated as in use.
constexpr int lockAttempts = 100;

PosixFile openLockFile(const std::string& path) {
  // Never through a link: the lock file is ours, beside the target.
  constexpr int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  const int descriptor =
      retryInterrupted([&] { return systemCalls().open(path.c_str(), flags, 0666); });
  if (descriptor < 0) throwErrno(errno, path);
  return PosixFile::adopt(descriptor, path);
}

}  // namespace

ReplaceLock::ReplaceLock(const std::string& path) {
  const std::string target = fileNamedBy(path);
  const std::optional<struct stat> status = statusOf(target);
  if (status && !S_ISREG(status->st_mode)) return;
  const std::string lockPath = target + ".lock";
  for (int attempt = 0; attempt < lockAttempts; ++attempt) {
    PosixFile lock = openLockFile(lockPath);
    if (lockForAppending(lock) == AppendLock::inUse) throw Refusal{path, inUseText};
    if (stillNames(lockPath, lock)) {
      lockPath_ = lockPath;
      lock_ = std::move(lock);
      return;
    }
  }
  throw Refusal{path, inUseText};
}

ReplaceLock& ReplaceLock::operator=(ReplaceLock&& other) noexcept {
  if (this != &other) {
    release();
    lockPath_ = std::move(other.lockPath_);
    lock_ = std::move(other.lock_);
  }
  return *this;
}

ReplaceLock::~ReplaceLock() { release(); }

// Removed while still locked, so that no other run takes the lock of a file on its way out
// (one that opened it just before sees the name gone and tries again). Only the empty file
// that a lock is: a file of the user's under that name stays.
void ReplaceLock::release() noexcept {
  if (!lock_.isOpen()) return;
  struct stat locked {};
  struct stat named {};
  if (systemCalls().fstat(lock_.descriptor(), &locked) == 0 && locked.st_size == 0 &&
      ::lstat(lockPath_.c_str(), &named) == 0 && sameFile(locked, named)) {
    ::unlink(lockPath_.c_str());
  }
  try {
    lock_.close();
  } catch (const Failure&) {
    // Closing a lock file that was never written cannot lose anything.
  }
  lockPath_.clear();
}

}  // namespace tavo
