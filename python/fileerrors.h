#pragma once
// What went wrong with a file, in the terms Python's OSError takes: the system's error number
// and the file's name. The engine reports file failures by their code; the module tells
// Python the error number behind it.

#include <string>

#include "shared/failures.h"

namespace tavo::python {

// A file could not be read or written: Python gets OSError(number, its text, name).
struct FileError {
  int errorNumber = 0;
  std::string path;
  std::string text;  // the system's text of the number when empty
};

// A file was read but holds nothing the module can use: Python gets ValueError.
struct FileContentError {
  std::string path;
  std::string text;
};

// The error number behind a failure code; 0 when the failure is no error of the system's.
int errorNumberOf(int failureCode);

[[noreturn]] void throwFileError(const Failure& failure, const std::string& path);

// Runs `work`, which reads or writes `path`; a Failure from it becomes FileError, or
// FileContentError for a failure that is no error of the system's (a map file that is empty).
template <typename Work>
auto onFile(const std::string& path, Work work) -> decltype(work()) {
  try {
    return work();
  } catch (const Failure& failure) {
    throwFileError(failure, path);
  }
}

// Fails with the system's own error number when `path` cannot be opened for reading or is a
// folder: the exact reason, before a reader that reports only a failure code runs.
void requireReadable(const std::string& path);

}  // namespace tavo::python
