#pragma once
// A batch run's outputs: which there are, the files its events write and read beside them, the
// locks held for the whole run, and its logs opened.

#include <string>
#include <vector>

#include "shared/posixfile.h"
#include "simulator/batch/outputs.h"
#include "simulator/commandline.h"
#include "simulator/events/eventsfile.h"
#include "simulator/runfiles/logwriter.h"

namespace tavo::batch {

// What the run reads and what its events write, for the check that no two are one file.
struct RunFiles {
  std::vector<BatchOutput> written;
  std::vector<BatchInput> read;
};

// The locks of every output but the logs, which hold their own: held for the whole run.
struct HeldLocks {
  std::vector<ReplaceLock> replaced;
  std::vector<PosixFile> appended;
};

std::vector<BatchOutput> outputsOf(const BatchOptions& options);
RunFiles filesOf(const BatchOptions& options, const std::vector<Event>& events,
                 const std::vector<BatchOutput>& outputs);
HeldLocks lockOutputs(const std::vector<BatchOutput>& outputs);
LogWriter openLog(const std::string& path, LogForm form, const BatchOptions& options,
                  double loadedCycle);

}  // namespace tavo::batch
