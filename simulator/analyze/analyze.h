#pragma once
// `tavo analyze`: reads the genomes and the map, runs the assay's trials on the threads asked
// for, writes its table and summary.

#include "simulator/analyze/options.h"

namespace tavo {

// Exit status 0 done, 1 a failure (a file named on stderr), 2 a bad argument.
int runAnalyze(const AnalyzeOptions& options);

}  // namespace tavo
