/*
 * Keeps the one table of system calls that the process uses and lets a test swap entries in it.
 * Callers reach the table through systemCalls, while ReplacedSystemCalls copies it whole,
 * overwrites the entries it was given and puts the copy back when destroyed. Nested replacements
 * must therefore end in the reverse order of their start, or a wrong table is left in use.
 */
#include "shared/systemcalls.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tavo {

namespace {

// Filled on first use, so code that runs during static initialisation finds it ready too.
SystemCalls& callsInUse() {
  static SystemCalls calls = realSystemCalls();
  return calls;
}

}  // namespace

SystemCalls realSystemCalls() {
  SystemCalls calls;
  calls.open = [](const char* path, int flags, mode_t permissions) {
    return ::open(path, flags, permissions);
  };
  calls.close = ::close;
  calls.read = ::read;
  calls.write = ::write;
  calls.pread = ::pread;
  calls.pwrite = ::pwrite;
  calls.fsync = ::fsync;
  calls.fstat = [](int descriptor, struct stat* status) { return ::fstat(descriptor, status); };
  calls.stat = [](const char* path, struct stat* status) { return ::stat(path, status); };
  calls.ftruncate = ::ftruncate;
  calls.fallocate = ::posix_fallocate;
  calls.flock = ::flock;
  calls.mmap = ::mmap;
  calls.munmap = ::munmap;
  return calls;
}

const SystemCalls& systemCalls() { return callsInUse(); }

// The copy in previous_ is taken before the table changes. A null entry takes its pointer from
// that copy, so an inner replacement keeps the outer one's call rather than going back to the
// system's own.
ReplacedSystemCalls::ReplacedSystemCalls(const SystemCalls& calls) : previous_(callsInUse()) {
  SystemCalls& inUse = callsInUse();
  inUse.open = calls.open != nullptr ? calls.open : previous_.open;
  inUse.close = calls.close != nullptr ? calls.close : previous_.close;
  inUse.read = calls.read != nullptr ? calls.read : previous_.read;
  inUse.write = calls.write != nullptr ? calls.write : previous_.write;
  inUse.pread = calls.pread != nullptr ? calls.pread : previous_.pread;
  inUse.pwrite = calls.pwrite != nullptr ? calls.pwrite : previous_.pwrite;
  inUse.fsync = calls.fsync != nullptr ? calls.fsync : previous_.fsync;
  inUse.fstat = calls.fstat != nullptr ? calls.fstat : previous_.fstat;
  inUse.stat = calls.stat != nullptr ? calls.stat : previous_.stat;
  inUse.ftruncate = calls.ftruncate != nullptr ? calls.ftruncate : previous_.ftruncate;
  inUse.fallocate = calls.fallocate != nullptr ? calls.fallocate : previous_.fallocate;
  inUse.flock = calls.flock != nullptr ? calls.flock : previous_.flock;
  inUse.mmap = calls.mmap != nullptr ? calls.mmap : previous_.mmap;
  inUse.munmap = calls.munmap != nullptr ? calls.munmap : previous_.munmap;
}

ReplacedSystemCalls::~ReplacedSystemCalls() { callsInUse() = previous_; }

}  // namespace tavo
