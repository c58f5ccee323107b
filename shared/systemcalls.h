#pragma once
// The system calls that the file code makes, as a table of function pointers that a test can
// replace: so that an interrupted call (EINTR), a short read or write, or a full disk (ENOSPC)
// at a chosen byte can be provoked, and the loops that handle them are exercised. The programs
// never replace anything; every entry starts as the system's own call.
//
// Code that reads or writes a file goes through `systemCalls()` instead of calling the system
// directly: `systemCalls().pwrite(descriptor, data, size, offset)`. Calls that no test needs to
// fail (renames, directory listings, links) stay direct.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace tavo {

struct SystemCalls {
  // open() takes its permissions as a third argument always, so that the entry is a plain
  // function pointer (the system's open is variadic).
  int (*open)(const char* path, int flags, mode_t permissions) = nullptr;
  int (*close)(int descriptor) = nullptr;
  ssize_t (*read)(int descriptor, void* buffer, std::size_t size) = nullptr;
  ssize_t (*write)(int descriptor, const void* bytes, std::size_t size) = nullptr;
  ssize_t (*pread)(int descriptor, void* buffer, std::size_t size, off_t offset) = nullptr;
  ssize_t (*pwrite)(int descriptor, const void* bytes, std::size_t size, off_t offset) = nullptr;
  int (*fsync)(int descriptor) = nullptr;
  int (*fstat)(int descriptor, struct stat* status) = nullptr;
  int (*stat)(const char* path, struct stat* status) = nullptr;
  int (*ftruncate)(int descriptor, off_t length) = nullptr;
  // Gives the error number itself, as posix_fallocate does; 0 when done.
  int (*fallocate)(int descriptor, off_t offset, off_t length) = nullptr;
  int (*flock)(int descriptor, int operation) = nullptr;
  void* (*mmap)(void* address, std::size_t length, int protection, int flags, int descriptor,
                off_t offset) = nullptr;
  int (*munmap)(void* address, std::size_t length) = nullptr;
};

// The system's own calls.
SystemCalls realSystemCalls();

// The calls in use: the system's own unless a test has put others in place.
const SystemCalls& systemCalls();

// For tests: `calls` are in use while this lives; the ones before come back when it goes. An
// entry left null stays as it was. Not for use from several threads at once.
class ReplacedSystemCalls {
 public:
  explicit ReplacedSystemCalls(const SystemCalls& calls);
  ~ReplacedSystemCalls();
  ReplacedSystemCalls(const ReplacedSystemCalls&) = delete;
  ReplacedSystemCalls& operator=(const ReplacedSystemCalls&) = delete;

 private:
  SystemCalls previous_;
};

}  // namespace tavo
