/*
 * Turns failure codes into report texts and errno values into codes. throwErrno maps the errno
 * through codeFromErrno and throws the Failure, whose constructor fetches its message from
 * failureText at once. A listed code takes its text from the table; an errno without a listed code
 * travels as 1000 plus its value, and failureText subtracts the 1000 again to ask the system for
 * the text.
 */
#include "shared/failures.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstring>

namespace tavo {

namespace {

struct CodeText {
  int code = 0;
  const char* text = "";
};

constexpr CodeText codeTexts[] = {
    {failure::illegalFunctionCall, "Illegal function call"},
    {failure::overflow, "Overflow"},
    {failure::outOfMemory, "Out of memory"},
    {failure::divisionByZero, "Division by zero"},
    {failure::outOfStringSpace, "Out of string space"},
    {failure::badFileNameOrNumber, "Bad file name or number"},
    {failure::fileNotFound, "File not found"},
    {failure::badFileMode, "Bad file mode"},
    {failure::fileAlreadyOpen, "File already open"},
    {failure::deviceIoError, "Device I/O error"},
    {failure::badRecordLength, "Bad record length"},
    {failure::diskFull, "Disk full"},
    {failure::inputPastEnd, "Input past end of file"},
    {failure::badRecordNumber, "Bad record number"},
    {failure::badFileName, "Bad file name"},
    {failure::tooManyFiles, "Too many files"},
    {failure::deviceUnavailable, "Device unavailable"},
    {failure::permissionDenied, "Permission denied"},
    {failure::diskNotReady, "Disk not ready"},
    {failure::diskMediaError, "Disk-media error"},
    {failure::pathFileAccessError, "Path/File access error"},
    {failure::pathNotFound, "Path not found"},
};

// Must stay above every code in the table, since failureText searches the table first. EPIPE, 32
// on Linux, becomes 1032 and reads back as strerror(32).
constexpr int errnoCodeBase = 1000;

// ENOENT says only that something in the path is missing: when the folder part names no
// folder, the path itself is at fault, not the file.
bool folderOfPathExists(std::string_view path) {
  // A bare name lies in the current folder, which is taken to exist; an empty path ends here too,
  // so ENOENT without a path gives 53.
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return true;
  // For "/x" the slash is at 0 and the part before it would be empty, which stat rejects, so the
  // root is named outright.
  const std::string folder(slash == 0 ? std::string_view("/") : path.substr(0, slash));
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

Failure::Failure(int code) : std::runtime_error(failureText(code)), code_(code) {}

std::string failureText(int code) {
  for (const auto& entry : codeTexts) {
    if (entry.code == code) return entry.text;
  }
  // Strictly greater, because errno 0 is no error: 1000 itself, like an unlisted code below it,
  // gives "Unprintable error".
  if (code > errnoCodeBase) return std::strerror(code - errnoCodeBase);
  return "Unprintable error";
}

std::string failureLine(int code) {
  return "failure " + std::to_string(code) + ": " + failureText(code);
}

int codeFromErrno(int errnoValue, std::string_view path) {
  switch (errnoValue) {
    case ENOENT: return folderOfPathExists(path) ? failure::fileNotFound : failure::pathNotFound;
    case ENOTDIR: return failure::pathNotFound;
    case ENOSPC:
    case EDQUOT: return failure::diskFull;
    case EACCES:
    case EPERM:
    case EROFS: return failure::permissionDenied;
    case EMFILE:
    case ENFILE: return failure::tooManyFiles;
    case EIO: return failure::deviceIoError;
    case ENXIO:
    case ENODEV: return failure::deviceUnavailable;
    case ENAMETOOLONG:
    case EINVAL: return failure::badFileName;
    case EBADF: return failure::badFileNameOrNumber;
    case EISDIR: return failure::pathFileAccessError;
    case ENOMEM: return failure::outOfMemory;
    default: return errnoCodeBase + errnoValue;
  }
}

void throwErrno(int errnoValue, std::string_view path) {
  throw Failure(codeFromErrno(errnoValue, path));
}

}  // namespace tavo
