#include "shared/posixfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

#include "shared/failures.h"
#include "shared/retry.h"
#include "shared/systemcalls.h"

namespace tavo {

namespace {

int flagsOf(OpenMode mode) {
  switch (mode) {
    case OpenMode::readOnly:
    case OpenMode::readCreate: return O_RDONLY;
    case OpenMode::readWriteCreate: return O_RDWR | O_CREAT;
    case OpenMode::writeCreateTruncate: return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenMode::appendCreate: return O_WRONLY | O_CREAT | O_APPEND;
    case OpenMode::writeExisting: return O_WRONLY;
  }
  return O_RDONLY;
}

// EBADF on a descriptor that is open means it was opened for the other direction.
[[noreturn]] void failOn(int descriptor, int errnoValue, const std::string& name) {
  if (descriptor < 0) throw Failure(failure::badFileNameOrNumber);
  if (errnoValue == EBADF) throw Failure(failure::badFileMode);
  throwErrno(errnoValue, name);
}

// O_NONBLOCK makes the open itself return at once for a pipe that nobody writes to or a device
// that would wait; once open, the descriptor blocks again so that reads and writes are whole.
int openWithoutWaiting(const std::string& name, int flags) {
  constexpr mode_t newFilePermissions = 0666;  // narrowed by the user's umask
  const int descriptor = retryInterrupted([&] {
    return systemCalls().open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, newFilePermissions);
  });
  if (descriptor < 0) return -1;
  const int status = ::fcntl(descriptor, F_GETFL);
  if (status < 0 || ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int error = errno;
    systemCalls().close(descriptor);
    errno = error;
    return -1;
  }
  return descriptor;
}

}  // namespace

PosixFile::PosixFile(const std::string& name, OpenMode mode) : name_(name) {
  if (name.empty()) throw Failure(failure::badFileNameOrNumber);
  // A NUL inside the name would silently cut it short at the system call.
  if (name.find('\0') != std::string::npos) throw Failure(failure::badFileName);
  descriptor_ = openWithoutWaiting(name, flagsOf(mode));
  // A file that is only read is opened for reading, so one the user may not write can be read;
  // only a missing one needs creating.
  if (descriptor_ < 0 && errno == ENOENT && mode == OpenMode::readCreate) {
    descriptor_ = openWithoutWaiting(name, O_RDWR | O_CREAT);
  }
  if (descriptor_ < 0) throwErrno(errno, name_);
}

PosixFile PosixFile::adopt(int descriptor, std::string name) {
  PosixFile file;
  file.descriptor_ = descriptor;
  file.name_ = std::move(name);
  return file;
}

PosixFile::PosixFile(PosixFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), name_(std::move(other.name_)) {}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) systemCalls().close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

PosixFile::~PosixFile() {
  // A destructor may run while a failure travels to main; a second failure must not replace it.
  if (descriptor_ >= 0) systemCalls().close(descriptor_);
}

std::size_t PosixFile::readAt(std::span<std::uint8_t> buffer, off_t offset) const {
  return transferAll(
      buffer.size(),
      [&](std::size_t done) {
        return systemCalls().pread(descriptor_, buffer.data() + done, buffer.size() - done,
                                   offset + static_cast<off_t>(done));
      },
      [&](int error) { failOn(descriptor_, error, name_); });
}

std::size_t PosixFile::readSome(std::span<std::uint8_t> buffer) {
  const ssize_t got = retryInterrupted(
      [&] { return systemCalls().read(descriptor_, buffer.data(), buffer.size()); });
  if (got < 0) failOn(descriptor_, errno, name_);
  return static_cast<std::size_t>(got);
}

std::size_t PosixFile::read(std::span<std::uint8_t> buffer) {
  return transferAll(
      buffer.size(),
      [&](std::size_t done) {
        return systemCalls().read(descriptor_, buffer.data() + done, buffer.size() - done);
      },
      [&](int error) { failOn(descriptor_, error, name_); });
}

// A write that takes nothing and reports no error would loop for ever: the disk is full.
void PosixFile::writeAt(std::span<const std::uint8_t> bytes, off_t offset) {
  const std::size_t done = transferAll(
      bytes.size(),
      [&](std::size_t from) {
        return systemCalls().pwrite(descriptor_, bytes.data() + from, bytes.size() - from,
                                    offset + static_cast<off_t>(from));
      },
      [&](int error) { failOn(descriptor_, error, name_); });
  if (done < bytes.size()) throw Failure(failure::diskFull);
}

void PosixFile::append(std::span<const std::uint8_t> bytes) {
  const std::size_t done = transferAll(
      bytes.size(),
      [&](std::size_t from) {
        return systemCalls().write(descriptor_, bytes.data() + from, bytes.size() - from);
      },
      [&](int error) { failOn(descriptor_, error, name_); });
  if (done < bytes.size()) throw Failure(failure::diskFull);
}

off_t PosixFile::length() const {
  struct stat status {};
  if (systemCalls().fstat(descriptor_, &status) != 0) failOn(descriptor_, errno, name_);
  return status.st_size;
}

bool PosixFile::isRegularFile() const {
  struct stat status {};
  if (systemCalls().fstat(descriptor_, &status) != 0) failOn(descriptor_, errno, name_);
  return S_ISREG(status.st_mode);
}

void PosixFile::sync() {
  if (systemCalls().fsync(descriptor_) == 0 || errno == EINVAL || errno == EROFS) return;
  failOn(descriptor_, errno, name_);
}

void PosixFile::close() {
  if (descriptor_ < 0) return;
  // On Linux the descriptor is gone even when close() reports an error, so it is never retried.
  const int result = systemCalls().close(std::exchange(descriptor_, -1));
  if (result != 0 && errno != EINTR) throwErrno(errno, name_);
}

}  // namespace tavo
