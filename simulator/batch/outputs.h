#pragma once
// The files a batch run writes, checked before its first cycle and locked for the whole run:
// a run that could not write one fails at once instead of after its last cycle, and two runs
// never write one file at the same time.
//
// A file the run appends to (the statistics log) is locked by flock on the file itself. A file
// it replaces whole by a rename (the final save, checkpoints, tables) is locked by flock on
// NAME.lock beside the file the name stands for, removed when the run ends; one left behind by
// a killed run is harmless, since nobody holds its lock. A device or a pipe is written as it
// is and not locked: there is nothing there to keep whole. Runs with different outputs in one
// folder never wait for each other.

#include <string>
#include <vector>

#include "shared/posixfile.h"

namespace tavo {

enum class OutputKind { appended, replaced };

struct BatchOutput {
  std::string option;  // "--log", "--save", ... as the user named it
  std::string path;
  OutputKind kind = OutputKind::replaced;
};

// A file the run will not use as asked: "tavo batch: FILE: TEXT", and the exit status.
struct Refusal {
  std::string file;
  std::string text;
  int status = 1;
};

// Refuses (status 2) two outputs that are one file, by name, through a symbolic link or as
// hard links.
void refuseSharedOutputs(const std::vector<BatchOutput>& outputs);

// Fails as writing it would, without writing anything: the folder is missing or may not be
// written, or the name is a folder or a file that may not be written. Failure with its code.
void requireWritableOutput(const BatchOutput& output);

// The appended output, open for appending and locked while it is open (Refusal when
// another run holds it).
PosixFile openLockedForAppending(const std::string& path);

// The lock of a replaced output, held while this lives (Refusal when another run holds
// it). The lock file goes with it.
class ReplaceLock {
 public:
  ReplaceLock() = default;
  explicit ReplaceLock(const std::string& path);
  ReplaceLock(ReplaceLock&& other) noexcept = default;
  ReplaceLock& operator=(ReplaceLock&& other) noexcept;
  ReplaceLock(const ReplaceLock&) = delete;
  ReplaceLock& operator=(const ReplaceLock&) = delete;
  ~ReplaceLock();

 private:
  void release() noexcept;

  std::string lockPath_;
  PosixFile lock_;
};

}  // namespace tavo
