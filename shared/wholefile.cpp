#include "shared/wholefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "shared/failures.h"
#include "shared/retry.h"
#include "shared/systemcalls.h"

namespace tavo {

namespace {

constexpr std::string_view temporaryPrefix = ".tavo-save-";
constexpr std::size_t temporaryLetters = 6;  // the XXXXXX that mkostemp fills
constexpr std::time_t abandonedAfterSeconds = 60;
constexpr int symbolicLinkLimit = 40;  // as the kernel's own
constexpr int numberedNameLimit = 10000;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void checkName(const std::string& path) {
  if (path.empty()) throw Failure(failure::badFileNameOrNumber);
  if (path.find('\0') != std::string::npos) throw Failure(failure::badFileName);
}

// The file a name stands for: symbolic links followed one by one, so that a link to a missing
// file gives that file's name (which the save then creates), as opening the name would.
std::string targetOf(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < symbolicLinkLimit; ++depth) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno == ENOENT) return current;
      throwErrno(errno, current);
    }
    if (!S_ISLNK(status.st_mode)) return current;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    if (length < 0) throwErrno(errno, current);
    link.resize(static_cast<std::size_t>(length));
    if (link.front() == '/') {
      current = std::move(link);
    } else {
      current = folderOf(current);
      current += '/';
      current += link;
    }
  }
  throwErrno(ELOOP, path);
}

std::optional<struct stat> statusOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return status;
  if (errno == ENOENT) return std::nullopt;
  throwErrno(errno, path);
}

// A file the user may not write is not replaced either, even where the folder would allow it.
void requireWritableFile(const std::string& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) throwErrno(errno, path);
}

mode_t newFilePermissions() {
  // umask can only be read by setting it; it is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Extended attributes (access lists, say) would not move to a new file. Security labels are
// given to every new file by the system itself, so they do not count.
bool hasOwnAttributes(const std::string& path) {
  const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
  if (size <= 0) return false;
  std::string names(static_cast<std::size_t>(size), '\0');
  const ssize_t got = ::listxattr(path.c_str(), names.data(), names.size());
  if (got <= 0) return false;
  names.resize(static_cast<std::size_t>(got));
  for (std::size_t start = 0; start < names.size();) {
    const std::size_t end = names.find('\0', start);
    const std::string_view name(names.data() + start,
                                (end == std::string::npos ? names.size() : end) - start);
    if (name.substr(0, 9) != "security.") return true;
    start = end == std::string::npos ? names.size() : end + 1;
  }
  return false;
}

// A rename keeps everything of the old file only when the new file can be exactly what the old
// one was: a plain file with one name, the user's own.
bool renameKeepsEverything(const struct stat& old, const std::string& path) {
  return S_ISREG(old.st_mode) && old.st_nlink == 1 && old.st_uid == ::geteuid() &&
         !hasOwnAttributes(path);
}

// Claims room for `length` bytes; gives the error number, 0 when done. A file system that cannot
// reserve room says so (EOPNOTSUPP, EINVAL), and the writes will tell instead.
int reserveRoom(int descriptor, off_t length) {
  const int error =
      retryInterruptedError([&] { return systemCalls().fallocate(descriptor, 0, length); });
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? error : 0;
}

// Makes a rename durable. A file system that cannot flush a folder says EINVAL. A folder the
// user may write and enter but not read (a drop box) cannot be opened to be flushed, by anyone:
// the file's own bytes are on the disk already, and only its new name waits for the system's
// next flush. Any other failure to open the folder is reported, as a failed flush is.
void syncFolder(const std::string& folder) {
  constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  const int descriptor =
      retryInterrupted([&] { return systemCalls().open(folder.c_str(), flags, 0); });
  if (descriptor < 0) {
    if (errno == EACCES) return;
    throwErrno(errno, folder);
  }
  const int result = systemCalls().fsync(descriptor);
  const int error = errno;
  systemCalls().close(descriptor);
  if (result != 0 && error != EINVAL) throwErrno(error, folder);
}

// The lock on a temporary file tells another save's clean-up that the file is being written.
// Nobody else can hold it on a file just made: the clean-up locks only files a minute old. A file
// system without locks (ENOLCK from some network ones) leaves the minute rule alone to keep the
// file, which holds while the save writes; so only an interrupted call is worth another try.
void lockWhileWriting(int descriptor) {
  retryInterrupted([&] { return systemCalls().flock(descriptor, LOCK_EX | LOCK_NB); });
}

// The interactive save's way of saying that the rename would lose something (or cannot be done
// at all, for want of room or of a writable folder): the save is then written in place.
struct RenameWouldLose {};

bool interactiveFallback(int errnoValue) {
  switch (errnoValue) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EXDEV:
    case EBUSY:
    case EMLINK: return true;
    default: return false;
  }
}

// The temporary file beside the target: created under a fresh name, locked while it is written
// (so that a clean-up never takes it for a killed save's), removed unless renamed.
class Temporary {
 public:
  // Failures are mapped for `given`, the name as the user gave it: through a link into a
  // missing folder the name itself is "not found", as opening it would say.
  Temporary(const std::string& target, const std::string& given, WritePolicy policy)
      : target_(target), given_(given), policy_(policy) {
    const std::string folder = folderOf(target);
    removeAbandonedTemporaries(folder);
    std::string pattern =
        folder + "/" + std::string(temporaryPrefix) + std::string(temporaryLetters, 'X');
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) refuse(errno);
    path_ = pattern;
    // Failures of writes into it are failures of the save to the target's name.
    file_ = PosixFile::adopt(descriptor, given);
    lockWhileWriting(descriptor);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (!path_.empty() && !renamed_) ::unlink(path_.c_str());
  }

  // Claims the room for the whole copy at once, so that a full disk shows before anything is
  // written.
  void reserve(off_t size) {
    if (size == 0) return;
    if (const int error = reserveRoom(file_.descriptor(), size); error != 0) refuse(error);
  }

  void write(std::span<const std::uint8_t> bytes) {
    guarded([&] { file_.writeAt(bytes, written_); });
    written_ += static_cast<off_t>(bytes.size());
  }

  // The old file's bytes after the new content.
  void copyTailOf(const std::string& oldPath) {
    // An old file the user may write but not read can still take the content in place.
    PosixFile old;
    guarded([&] { old = PosixFile(oldPath, OpenMode::readOnly); });
    std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
    for (off_t offset = written_;;) {
      const std::size_t got = old.readAt(buffer, offset);
      if (got == 0) break;
      guarded([&] { file_.writeAt(std::span(buffer).first(got), offset); });
      offset += static_cast<off_t>(got);
    }
    old.close();
  }

  // Takes the old file's group where it differs from the one the new file got.
  void takeGroup(gid_t group) {
    struct stat status {};
    if (systemCalls().fstat(file_.descriptor(), &status) != 0) throwErrno(errno, given_);
    if (status.st_gid != group && ::fchown(file_.descriptor(), static_cast<uid_t>(-1), group) != 0)
      refuse(errno);
  }

  // Flushed to disk before the rename, so the name never shows a file the disk does not hold
  // (unless the file is a live one, which nobody keeps).
  void renameOverTarget(mode_t permissions) {
    if (::fchmod(file_.descriptor(), permissions) != 0) throwErrno(errno, given_);
    const bool flushed = policy_ != WritePolicy::live;
    guarded([&] {
      if (flushed) file_.sync();
      file_.close();
    });
    if (::rename(path_.c_str(), target_.c_str()) != 0) refuse(errno);
    renamed_ = true;
    if (flushed) syncFolder(folderOf(target_));
  }

 private:
  // A reason the rename cannot be done: for a strict save the failure itself, for an
  // interactive one the sign to write in place.
  [[noreturn]] void refuse(int errnoValue) const {
    if (policy_ == WritePolicy::interactive && interactiveFallback(errnoValue))
      throw RenameWouldLose{};
    throwErrno(errnoValue, given_);
  }

  template <typename Action>
  void guarded(Action action) {
    try {
      action();
    } catch (const Failure& failure) {
      const bool lacking =
          failure.code() == failure::diskFull || failure.code() == failure::permissionDenied;
      if (policy_ == WritePolicy::interactive && lacking) throw RenameWouldLose{};
      throw;
    }
  }

  std::string target_;
  std::string given_;
  WritePolicy policy_ = WritePolicy::strict;
  std::string path_;
  PosixFile file_;
  off_t written_ = 0;
  bool renamed_ = false;
};

mode_t permissionsFor(const std::optional<struct stat>& old) {
  return old ? (old->st_mode & 07777) : newFilePermissions();
}

void writeThroughRename(const std::string& target, const std::string& given,
                        const std::optional<struct stat>& old, std::span<const std::uint8_t> bytes,
                        WritePolicy policy, OldTail tail) {
  Temporary temporary(target, given, policy);
  const bool keepTail =
      tail == OldTail::keep && old && old->st_size > static_cast<off_t>(bytes.size());
  temporary.reserve(keepTail ? old->st_size : static_cast<off_t>(bytes.size()));
  if (old) temporary.takeGroup(old->st_gid);
  temporary.write(bytes);
  if (keepTail) temporary.copyTailOf(target);
  temporary.renameOverTarget(permissionsFor(old));
}

// The old file itself takes the new content, flushed to disk; a plain file keeps or loses its
// tail as asked, a device or a pipe is written as a stream. Room for a longer content is claimed
// before the first byte is written, so that a full disk fails with the old file as it was.
void writeInPlace(const std::string& target, std::span<const std::uint8_t> bytes, OldTail tail) {
  PosixFile file(target, OpenMode::writeExisting);
  if (!file.isRegularFile()) {
    file.append(bytes);
    file.sync();
    file.close();
    return;
  }
  const off_t oldLength = file.length();
  const auto newLength = static_cast<off_t>(bytes.size());
  if (newLength > oldLength) {
    if (const int error = reserveRoom(file.descriptor(), newLength); error != 0) {
      if (systemCalls().ftruncate(file.descriptor(), oldLength) != 0) throwErrno(errno, target);
      throwErrno(error, target);
    }
  }
  file.writeAt(bytes, 0);
  if (tail == OldTail::drop && newLength < oldLength &&
      systemCalls().ftruncate(file.descriptor(), newLength) != 0) {
    throwErrno(errno, target);
  }
  file.sync();
  file.close();
}

// A new name has no old file to write into: it is made as a strict save makes it, so that it
// never shows half a file.
void saveInteractively(const std::string& target, const std::string& given,
                       const std::optional<struct stat>& old, std::span<const std::uint8_t> bytes,
                       OldTail tail) {
  if (!old) {
    writeThroughRename(target, given, old, bytes, WritePolicy::strict, tail);
    return;
  }
  if (renameKeepsEverything(*old, target)) {
    try {
      writeThroughRename(target, given, old, bytes, WritePolicy::interactive, tail);
      return;
    } catch (const RenameWouldLose&) {
      // The temporary file is gone again; the old file takes the content itself.
    }
  }
  writeInPlace(target, bytes, tail);
}

}  // namespace

struct WholeFileWriter::State {
  enum class Kind { temporary, direct, buffered };
  std::string target;
  std::string given;
  std::optional<struct stat> old;
  WritePolicy policy = WritePolicy::strict;
  OldTail tail = OldTail::drop;
  Kind kind = Kind::temporary;
  std::optional<Temporary> temporary;
  PosixFile direct;
  std::vector<std::uint8_t> buffer;
  bool committed = false;
};

WholeFileWriter::WholeFileWriter(const std::string& path, WritePolicy policy, OldTail tail)
    : state_(std::make_unique<State>()) {
  checkName(path);
  State& state = *state_;
  state.given = path;
  state.target = targetOf(path);
  state.old = statusOf(state.target);
  state.policy = policy;
  state.tail = tail;
  if (state.old) {
    if (S_ISDIR(state.old->st_mode)) throwErrno(EISDIR, state.target);
    requireWritableFile(state.target);
  }
  if (state.old && !S_ISREG(state.old->st_mode)) {
    state.kind = State::Kind::direct;
    state.direct = PosixFile(state.target, OpenMode::writeExisting);
  } else if (policy == WritePolicy::interactive) {
    state.kind = State::Kind::buffered;
  } else {
    state.kind = State::Kind::temporary;
    state.temporary.emplace(state.target, path, policy);
  }
}

WholeFileWriter::WholeFileWriter(WholeFileWriter&&) noexcept = default;
WholeFileWriter& WholeFileWriter::operator=(WholeFileWriter&&) noexcept = default;
// The temporary file, if any, goes with the state.
WholeFileWriter::~WholeFileWriter() = default;

void WholeFileWriter::write(std::span<const std::uint8_t> bytes) {
  if (!state_ || state_->committed)
    throw std::logic_error("a whole file is written before its commit");
  State& state = *state_;
  switch (state.kind) {
    case State::Kind::temporary: state.temporary->write(bytes); break;
    case State::Kind::direct: state.direct.append(bytes); break;
    case State::Kind::buffered:
      state.buffer.insert(state.buffer.end(), bytes.begin(), bytes.end());
      break;
  }
}

void WholeFileWriter::write(std::string_view text) {
  write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void WholeFileWriter::commit() {
  if (!state_ || state_->committed) throw std::logic_error("a whole file is committed once");
  State& state = *state_;
  switch (state.kind) {
    case State::Kind::temporary:
      if (state.tail == OldTail::keep && state.old) state.temporary->copyTailOf(state.target);
      state.temporary->renameOverTarget(permissionsFor(state.old));
      break;
    case State::Kind::direct:
      state.direct.sync();
      state.direct.close();
      break;
    case State::Kind::buffered:
      saveInteractively(state.target, state.given, state.old, state.buffer, state.tail);
      break;
  }
  state.committed = true;
}

void writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                    WritePolicy policy, OldTail tail) {
  checkName(path);
  const std::string target = targetOf(path);
  const std::optional<struct stat> old = statusOf(target);
  if (old) {
    if (S_ISDIR(old->st_mode)) throwErrno(EISDIR, target);
    requireWritableFile(target);
  }
  if (old && !S_ISREG(old->st_mode)) {
    writeInPlace(target, bytes, tail);
  } else if (policy == WritePolicy::interactive) {
    saveInteractively(target, path, old, bytes, tail);
  } else {
    writeThroughRename(target, path, old, bytes, policy, tail);
  }
}

NewFile createNumberedFile(std::string_view stem, std::string_view extension) {
  for (int number = 0; number < numberedNameLimit; ++number) {
    std::string name(stem);
    if (number > 0) name += "-" + std::to_string(number);
    name += extension;
    checkName(name);
    const int descriptor = retryInterrupted([&] {
      return systemCalls().open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
    if (descriptor >= 0) return {name, PosixFile::adopt(descriptor, name)};
    if (errno != EEXIST) throwErrno(errno, name);
  }
  throwErrno(EEXIST, std::string(stem) + std::string(extension));
}

std::string writeNumberedFile(std::string_view stem, std::string_view extension,
                              std::span<const std::uint8_t> bytes) {
  NewFile created = createNumberedFile(stem, extension);
  try {
    created.file.writeAt(bytes, 0);
    created.file.sync();
    created.file.close();
    syncFolder(folderOf(created.name));
  } catch (...) {
    ::unlink(created.name.c_str());
    throw;
  }
  return created.name;
}

void requireWritable(const std::string& path) {
  checkName(path);
  const std::string target = targetOf(path);
  if (statusOf(target)) requireWritableFile(target);
}

bool isTemporaryName(std::string_view name) {
  if (name.size() != temporaryPrefix.size() + temporaryLetters ||
      name.substr(0, temporaryPrefix.size()) != temporaryPrefix) {
    return false;
  }
  const std::string_view letters = name.substr(temporaryPrefix.size());
  return std::all_of(letters.begin(), letters.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

namespace {

enum class Verdict { removed, kept, watch };

// A killed save is told by three signs together: its name is one mkostemp made from our
// pattern, nobody holds its lock (a save holds it while it writes, and a lock dies with its
// process), and it has not been written to for a minute (a file another save has only just
// made, and not yet locked, is never taken for one). It is removed only if the name still
// holds the very file that was looked at. A file that is too young, or locked, may still become
// one: it is to be watched. Anything else is not ours to remove, now or later.
Verdict judgeTemporary(int folderDescriptor, const char* name, int descriptor, std::time_t now) {
  struct stat status {};
  if (systemCalls().fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_nlink != 1 || status.st_uid != ::geteuid()) {
    return Verdict::kept;
  }
  if (now - status.st_mtime < abandonedAfterSeconds) return Verdict::watch;
  // Held by a save under way; a file system without locks never tells.
  if (systemCalls().flock(descriptor, LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK || errno == EINTR ? Verdict::watch : Verdict::kept;
  struct stat current {};
  if (::fstatat(folderDescriptor, name, &current, AT_SYMLINK_NOFOLLOW) != 0 ||
      current.st_dev != status.st_dev || current.st_ino != status.st_ino) {
    return Verdict::watch;
  }
  return ::unlinkat(folderDescriptor, name, 0) == 0 ? Verdict::removed : Verdict::kept;
}

Verdict examineTemporary(int folderDescriptor, const char* name, std::time_t now) {
  const int descriptor =
      ::openat(folderDescriptor, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return Verdict::kept;
  const Verdict verdict = judgeTemporary(folderDescriptor, name, descriptor, now);
  systemCalls().close(descriptor);
  return verdict;
}

// Reading a whole folder costs what the folder holds, so a run reads each folder it saves into
// once, at its first save there; later saves look again only at the names that reading left to
// watch, a few at most. A folder is known by its full name, links resolved, and its identity.
struct WatchedFolder {
  std::string fullName;
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<std::string> watched;
};

constexpr std::size_t watchedNamesLimit = 64;

std::mutex watchedFoldersMutex;
std::vector<WatchedFolder>& watchedFolders() {
  static std::vector<WatchedFolder> folders;
  return folders;
}

std::vector<std::string> readAbandonedTemporaries(const std::string& folder) {
  std::vector<std::string> watched;
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) return watched;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(entries)) {
    if (!isTemporaryName(entry->d_name)) continue;
    if (examineTemporary(::dirfd(entries), entry->d_name, now) == Verdict::watch &&
        watched.size() < watchedNamesLimit) {
      watched.emplace_back(entry->d_name);
    }
  }
  ::closedir(entries);
  return watched;
}

void lookAgainAt(const std::string& folder, std::vector<std::string>& watched) {
  if (watched.empty()) return;
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  const std::time_t now = std::time(nullptr);
  std::erase_if(watched, [&](const std::string& name) {
    return examineTemporary(descriptor, name.c_str(), now) != Verdict::watch;
  });
  ::close(descriptor);
}

}  // namespace

void removeAbandonedTemporaries(const std::string& folder) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                             &std::free);
  struct stat status {};
  if (!resolved || ::stat(resolved.get(), &status) != 0) return;
  const std::string fullName = resolved.get();
  const std::lock_guard lock(watchedFoldersMutex);
  std::vector<WatchedFolder>& folders = watchedFolders();
  const auto known = std::find_if(folders.begin(), folders.end(), [&](const WatchedFolder& seen) {
    return seen.fullName == fullName && seen.device == status.st_dev && seen.inode == status.st_ino;
  });
  if (known == folders.end()) {
    folders.push_back({fullName, status.st_dev, status.st_ino, readAbandonedTemporaries(fullName)});
  } else {
    lookAgainAt(fullName, known->watched);
  }
}

}  // namespace tavo
