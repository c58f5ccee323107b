#include "simulator/batch/outputs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "shared/failures.h"
#include "shared/signals.h"
#include "shared/systemcalls.h"

namespace tavo {

namespace {

namespace fs = std::filesystem;

// A name a pattern stands for, with `number` for each "{cycle}".
std::string snapshotLike(const std::string& pattern, const std::string& number) {
  std::string name = pattern;
  for (std::size_t at = name.find("{cycle}"); at != std::string::npos;
       at = name.find("{cycle}", at + number.size()))
    name.replace(at, 7, number);
  return name;
}

constexpr int symbolicLinkLimit = 40;  // as the kernel's own
// A lock taken on a file that another run removed or replaced at that moment is tried again;
// a name that keeps changing under the run is treated as in use.
constexpr int lockAttempts = 100;
const std::string inUseText = "in use by another run";

// The file a name stands for, as an absolute name: symbolic links followed one by one (a link to
// a missing file gives that file, which writing through the link creates), and the folder
// without links or dots, so that two names of one file give one text.
std::string fileNamedBy(const std::string& path) {
  fs::path current = path;
  for (int depth = 0; depth < symbolicLinkLimit; ++depth) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) break;
    const fs::path link = fs::read_symlink(current, error);
    if (error) break;
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  std::error_code error;
  const fs::path whole = fs::absolute(current, error);
  const fs::path folder = fs::weakly_canonical(whole.parent_path(), error);
  return ((error ? whole.parent_path() : folder) / whole.filename()).string();
}

std::optional<struct stat> statusOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return status;
  if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  throwErrno(errno, path);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Lock { held, inUse, moved };

// Takes the lock on `file` without waiting. It counts only while `path` still names the file
// locked: another run may have removed or replaced it in between (a lock file at its end).
Lock tryLock(const PosixFile& file, const std::string& path) {
  while (systemCalls().flock(file.descriptor(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) {
      throwIfTerminated();
      continue;
    }
    if (errno == EWOULDBLOCK) return Lock::inUse;
    // A file system without locks (some network ones) cannot keep two runs apart; it does not
    // stop this one.
    if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return Lock::held;
    throwErrno(errno, path);
  }
  struct stat locked {};
  if (systemCalls().fstat(file.descriptor(), &locked) != 0) throwErrno(errno, path);
  const std::optional<struct stat> named = statusOf(path);
  return named && sameFile(*named, locked) ? Lock::held : Lock::moved;
}

PosixFile openLockFile(const std::string& path) {
  // Never through a link: the lock file is ours, beside the target.
  constexpr int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  int descriptor = systemCalls().open(path.c_str(), flags, 0666);
  while (descriptor < 0 && errno == EINTR) {
    throwIfTerminated();
    descriptor = systemCalls().open(path.c_str(), flags, 0666);
  }
  if (descriptor < 0) throwErrno(errno, path);
  return PosixFile::adopt(descriptor, path);
}

}  // namespace

bool mayBeNamed(const std::string& pattern, const std::string& name) {
  static constexpr std::string_view placeholder = "{cycle}";
  const std::size_t at = pattern.find(placeholder);
  if (at == std::string::npos) return pattern == name;
  if (name.compare(0, at, pattern, 0, at) != 0) return false;
  const std::string rest = pattern.substr(at + placeholder.size());
  for (std::size_t end = at; end < name.size() && name[end] >= '0' && name[end] <= '9';) {
    ++end;
    if (mayBeNamed(rest, name.substr(end))) return true;
  }
  return false;
}

namespace {

bool numbered(const std::string& path) { return path.find("{cycle}") != std::string::npos; }

// One name the other may stand for: a pattern against a name, or two patterns by a name of one.
bool oneName(const std::string& first, const std::string& second) {
  const std::string sample = "1";
  return mayBeNamed(first, second) || mayBeNamed(second, first) ||
         (numbered(first) && numbered(second) &&
          (mayBeNamed(first, snapshotLike(second, sample)) ||
           mayBeNamed(second, snapshotLike(first, sample))));
}

// A file named twice: by one text once the links and the folder are followed, or as one file
// (hard links) where both names stand for a plain file.
struct NamedFile {
  std::string name;
  std::optional<struct stat> status;
};

NamedFile namedFile(const std::string& path) {
  const std::string name = fileNamedBy(path);
  return {name, numbered(path) ? std::nullopt : statusOf(name)};
}

bool sameNamedFile(const NamedFile& a, const NamedFile& b) {
  const bool regular = a.status && S_ISREG(a.status->st_mode);
  return oneName(a.name, b.name) || (regular && b.status && sameFile(*a.status, *b.status));
}

bool mayBeOneFile(const BatchOutput& a, const BatchOutput& b) {
  return (a.content == Content::log && b.content == Content::log) ||
         (a.content == Content::worldSavedByEvent && b.content == Content::worldSavedByEvent);
}

bool mayWriteOver(const BatchOutput& output, const BatchInput& input) {
  return input.world &&
         (output.content == Content::worldSaved || output.content == Content::worldSavedByEvent);
}

}  // namespace

void refuseSharedFiles(const std::vector<BatchOutput>& outputs,
                       const std::vector<BatchInput>& inputs) {
  std::vector<NamedFile> written;
  for (const BatchOutput& output : outputs) written.push_back(namedFile(output.path));
  for (std::size_t a = 0; a < outputs.size(); ++a) {
    for (std::size_t b = a + 1; b < outputs.size(); ++b) {
      if (!mayBeOneFile(outputs[a], outputs[b]) && sameNamedFile(written[a], written[b])) {
        throw Refusal{outputs[b].path,
                      outputs[a].option + " and " + outputs[b].option + " are one file", 2};
      }
    }
  }
  for (const BatchInput& input : inputs) {
    const NamedFile read = namedFile(input.path);
    for (std::size_t a = 0; a < outputs.size(); ++a) {
      if (!mayWriteOver(outputs[a], input) && sameNamedFile(written[a], read)) {
        throw Refusal{outputs[a].path, outputs[a].option + " and " + input.option + " are one file",
                      2};
      }
    }
  }
}

void requireWritableOutput(const BatchOutput& output) {
  const std::string target = fileNamedBy(output.path);
  if (const std::optional<struct stat> status = statusOf(target)) {
    if (S_ISDIR(status->st_mode)) throwErrno(EISDIR, output.path);
    if (!S_ISREG(status->st_mode)) return;  // a device or a pipe is written as it is
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      throwErrno(errno, output.path);
    if (output.kind == OutputKind::appended) return;
  }
  // A new file is made in the folder, and a replaced one is renamed there.
  const std::string folder = fs::path(target).parent_path().string();
  const std::optional<struct stat> folderStatus = statusOf(folder);
  if (!folderStatus || !S_ISDIR(folderStatus->st_mode)) throwErrno(ENOTDIR, output.path);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    throwErrno(errno, output.path);
}

PosixFile openLockedForAppending(const std::string& path) {
  for (int attempt = 0; attempt < lockAttempts; ++attempt) {
    PosixFile file(path, OpenMode::appendCreate);
    if (!file.isRegularFile()) return file;
    switch (tryLock(file, path)) {
      case Lock::held: return file;
      case Lock::inUse: throw Refusal{path, inUseText};
      case Lock::moved: break;
    }
  }
  throw Refusal{path, inUseText};
}

ReplaceLock::ReplaceLock(const std::string& path) {
  const std::string target = fileNamedBy(path);
  const std::optional<struct stat> status = statusOf(target);
  if (status && !S_ISREG(status->st_mode)) return;
  const std::string lockPath = target + ".lock";
  for (int attempt = 0; attempt < lockAttempts; ++attempt) {
    PosixFile lock = openLockFile(lockPath);
    switch (tryLock(lock, lockPath)) {
      case Lock::held:
        lockPath_ = lockPath;
        lock_ = std::move(lock);
        return;
      case Lock::inUse: throw Refusal{path, inUseText};
      case Lock::moved: break;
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
