#pragma once
// `tavo batch`: a run without a terminal. Files in (a status file, a map, cell files), cycles
// as fast as the machine goes, files out (the statistics log, checkpoints, the final world),
// and one summary line that scripts can read.

#include "simulator/commandline.h"

namespace tavo {

// Runs the batch and returns the exit status: 0 done, 1 a failure (one line on stderr),
// 128 + signal when Ctrl-C or SIGTERM ended it (after the log and the save were written).
int runBatch(const BatchOptions& options);

}  // namespace tavo
