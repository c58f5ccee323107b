#pragma once
// Run-time failures. Every failure the programs meet travels as a Failure carrying the numeric
// code of the table below; only each program's main catches it and runs that program's report.
//
//   5 Illegal function call     6 Overflow               7 Out of memory
//  11 Division by zero         14 Out of string space   52 Bad file name or number
//  53 File not found           54 Bad file mode          55 File already open
//  57 Device I/O error         59 Bad record length      61 Disk full
//  62 Input past end of file   63 Bad record number      64 Bad file name
//  67 Too many files           68 Device unavailable     70 Permission denied
//  71 Disk not ready           72 Disk-media error       75 Path/File access error
//  76 Path not found
//
// An errno that fits none of these keeps a code of its own: 1000 + errno.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tavo {

namespace failure {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int overflow = 6;
inline constexpr int outOfMemory = 7;
inline constexpr int divisionByZero = 11;
inline constexpr int outOfStringSpace = 14;
inline constexpr int badFileNameOrNumber = 52;
inline constexpr int fileNotFound = 53;
inline constexpr int badFileMode = 54;
inline constexpr int fileAlreadyOpen = 55;
inline constexpr int deviceIoError = 57;
inline constexpr int badRecordLength = 59;
inline constexpr int diskFull = 61;
inline constexpr int inputPastEnd = 62;
inline constexpr int badRecordNumber = 63;
inline constexpr int badFileName = 64;
inline constexpr int tooManyFiles = 67;
inline constexpr int deviceUnavailable = 68;
inline constexpr int permissionDenied = 70;
inline constexpr int diskNotReady = 71;
inline constexpr int diskMediaError = 72;
inline constexpr int pathFileAccessError = 75;
inline constexpr int pathNotFound = 76;
}  // namespace failure

class Failure : public std::runtime_error {
 public:
  explicit Failure(int code);
  int code() const { return code_; }

 private:
  int code_ = 0;
};

// The text of a code ("File not found"); for a code of its own, the system's text of its errno.
std::string failureText(int code);

// The line a failure is reported in: "failure 53: File not found".
std::string failureLine(int code);

// Maps an errno from an operation on the file `path` to a code. ENOENT is told apart into
// "File not found" (53) and "Path not found" (76) by looking whether the folder exists.
int codeFromErrno(int errnoValue, std::string_view path = {});

[[noreturn]] void throwErrno(int errnoValue, std::string_view path = {});

}  // namespace tavo

namespace tavo {

// Not a failure: a program's normal end (Esc), carried to main so that every file is closed and
// the terminal given back on the way out.
struct ProgramEnd {
  int status = 0;
};

}  // namespace tavo
