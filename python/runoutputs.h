#pragma once
// The files of one run from Python, written as `tavo batch` writes them: the statistics log (by
// the log's one writer) and the diversity and abundance files appended to, a CSV table written
// whole.

#include <optional>
#include <string>
#include <vector>

#include "python/cycles.h"
#include "shared/posixfile.h"
#include "shared/replacelock.h"
#include "simulator/runfiles/logwriter.h"

namespace tavo::python {

struct RunFiles {
  std::optional<std::string> log;
  std::optional<std::string> csv;
  std::optional<std::string> diversity;
  bool append = false;
  std::optional<std::string> abundance;
};

class RunOutputs {
 public:
  // Checks every file before the first cycle: the appended ones are opened (one that holds
  // something is refused, as FileExistsError, unless `append` is given), the CSV must be
  // writable and is locked (one another run holds is refused).
  explicit RunOutputs(const RunFiles& files);
  // The log gets the records and the diversity file its rows (after its header when it was
  // empty); the CSV is written whole.
  void write(const Samples& samples);

 private:
  LogWriter log_;
  PosixFile diversity_;
  bool diversityHeader_ = false;
  PosixFile abundance_;
  bool abundanceHeader_ = false;
  std::optional<std::string> csv_;
  // Held from before the first cycle: the CSV's own lock, and the one tavo batch appends under.
  ReplaceLock csvLock_;
  PosixFile csvHeld_;
};

}  // namespace tavo::python
