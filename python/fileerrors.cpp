/*
 * Turns failed file operations into exceptions that hold what Python needs: an error number or a
 * text, with the path. requireReadable goes before a reader and takes errno straight from the
 * system; throwFileError sorts a failure that the reader itself raises, by way of errorNumberOf.
 */
#include "python/fileerrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/systemcalls.h"

namespace tavo::python {

int errorNumberOf(int failureCode) {
  constexpr int errnoCodeBase = 1000;
  // Codes above the base carry an errno: 1013 gives 13. Exactly 1000 goes on to the switch.
  if (failureCode > errnoCodeBase) return failureCode - errnoCodeBase;
  switch (failureCode) {
    case failure::fileNotFound:
    case failure::pathNotFound: return ENOENT;
    case failure::diskFull: return ENOSPC;
    case failure::permissionDenied: return EACCES;
    case failure::tooManyFiles: return EMFILE;
    case failure::deviceIoError: return EIO;
    case failure::deviceUnavailable: return ENXIO;
    case failure::badFileName: return ENAMETOOLONG;
    case failure::badFileNameOrNumber: return EBADF;
    case failure::pathFileAccessError: return EISDIR;
    case failure::outOfMemory: return ENOMEM;
    default: return 0;
  }
}

void throwFileError(const Failure& failure, const std::string& path) {
  const int number = errorNumberOf(failure.code());
  if (number == 0) throw FileContentError{path, failureText(failure.code())};
  throw FileError{number, path, {}};
}

void requireReadable(const std::string& path) {
  const int descriptor =
      systemCalls().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (descriptor < 0) throw FileError{errno, path, {}};
  struct stat status {};
  // A folder opens for reading without error, so fstat has to tell it apart.
  const bool folder = systemCalls().fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
  systemCalls().close(descriptor);
  if (folder) throw FileError{EISDIR, path, {}};
}

}  // namespace tavo::python
