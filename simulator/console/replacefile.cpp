#include "simulator/console/replacefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include "shared/failures.h"

namespace tavo {

namespace {

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A symbolic link is followed, so the file it names is replaced and the link stays.
std::string targetOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

mode_t permissionsFor(const PosixFile* old) {
  if (old != nullptr) {
    struct stat status {};
    if (::fstat(old->descriptor(), &status) != 0) throwErrno(errno, old->name());
    return status.st_mode & 07777;
  }
  // umask can only be read by setting it; the program is single-threaded.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

constexpr std::string_view temporaryPrefix = ".tavo-save-";

// A save that was killed part way leaves its temporary file behind. Such a file is recognised
// by two signs together: nobody holds its lock (a save holds it while it writes, and a lock
// dies with its process), and it has not been written to for a minute (so a file another save
// has only just made, and not yet locked, is never taken for one).
void removeAbandonedTemporaries(const std::string& folder) {
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(entries)) {
    if (std::string_view(entry->d_name).substr(0, temporaryPrefix.size()) != temporaryPrefix) continue;
    const std::string path = folder + "/" + entry->d_name;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) continue;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && now - status.st_mtime >= 60 &&
        ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(descriptor);
  }
  ::closedir(entries);
}

// The temporary file: created under a fresh name (never an existing file) and locked while it
// is written, removed again unless it has been renamed over its target.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& folder) {
    std::string pattern = folder + "/" + std::string(temporaryPrefix) + "XXXXXX";
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) throwErrno(errno, pattern);
    path_ = pattern;
    ::close(descriptor);
    file_ = PosixFile(path_, OpenMode::readWriteCreate);
    ::flock(file_.descriptor(), LOCK_EX);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!renamed_) ::unlink(path_.c_str());
  }

  PosixFile& file() { return file_; }

  // Flushes to disk before the rename, so the name never shows a file the disk does not hold.
  void renameOver(const std::string& target, mode_t permissions) {
    if (::fchmod(file_.descriptor(), permissions) != 0) throwErrno(errno, target);
    if (::fsync(file_.descriptor()) != 0) throwErrno(errno, target);
    file_.close();
    if (::rename(path_.c_str(), target.c_str()) != 0) throwErrno(errno, target);
    renamed_ = true;
  }

 private:
  std::string path_;
  PosixFile file_;
  bool renamed_ = false;
};

void copyTail(const PosixFile& old, PosixFile& file, off_t from) {
  std::vector<std::uint8_t> buffer(1 << 16);
  for (off_t offset = from;;) {
    const std::size_t got = old.readAt(buffer, offset);
    if (got == 0) return;
    file.writeAt(std::span(buffer).first(got), offset);
    offset += static_cast<off_t>(got);
  }
}

// Makes the rename itself durable. A file system that cannot sync a folder says EINVAL.
void syncFolder(const std::string& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  const int result = ::fsync(descriptor);
  const int error = errno;
  ::close(descriptor);
  if (result != 0 && error != EINVAL) throwErrno(error, folder);
}

}  // namespace

void replaceFile(const std::string& path, std::span<const std::uint8_t> head, const PosixFile* old) {
  if (path.empty()) throw Failure(failure::badFileNameOrNumber);
  const std::string target = targetOf(path);
  const std::string folder = folderOf(target);
  const mode_t permissions = permissionsFor(old);
  removeAbandonedTemporaries(folder);
  TemporaryFile temporary(folder);
  temporary.file().writeAt(head, 0);
  if (old != nullptr) copyTail(*old, temporary.file(), static_cast<off_t>(head.size()));
  temporary.renameOver(target, permissions);
  syncFolder(folder);
}

}  // namespace tavo
