#pragma once
// The lock of a file that runs replace whole by a rename (a status file, a checkpoint, a table):
// every program that replaces one (tavo batch, the interactive program, the Python module) holds
// flock's exclusive lock on NAME.lock beside the file the name stands for, removed when it is
// done; one left behind by a killed run is harmless, since nobody holds its lock. A device or a
// pipe is written as it is and not locked: there is nothing there to keep whole. Runs with
// different outputs in one folder never wait for each other.

#include <string>

#include "shared/posixfile.h"

namespace tavo {

// The lock of a replaced file, held while this lives (Refusal when another run holds it). The
// lock file goes with it.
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
