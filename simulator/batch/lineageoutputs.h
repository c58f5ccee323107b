#pragma once
// The lineage files of a batch run: the diversity rows as the cycles run (on the log's cycles,
// cut and continued like the log on resume), and the phylogeny, its Newick tree and the
// population written whole at every save and at the end.

#include <cstdint>
#include <span>
#include <string>

#include "shared/posixfile.h"
#include "simulator/commandline.h"
#include "simulator/core/world.h"
#include "simulator/runfiles/lineagefiles.h"

namespace tavo {

// A lineage file the run cannot use: "tavo batch: FILE: TEXT".
struct LineageFileError {
  std::string file;
  std::string text;
};

// The lineage of a run's world from its start: the loaded file's own, or new roots. A resume
// (--load with --append) whose file holds no whole lineage of its world says so on stderr: its
// files cannot go on as the unbroken run's.
void startLineageOf(World& world, const BatchOptions& options,
                    std::span<const std::uint8_t> savedLineage);

class LineageOutputs {
 public:
  // Checks every file can be written and opens the diversity file; `loadedCycle` is the
  // world's number when the run starts.
  LineageOutputs(const BatchOptions& options, double loadedCycle);
  // After each cycle: the diversity row and the population snapshot the cycle is due.
  void afterCycle(const World& world);
  // At a save and at the end: the rows so far reach the file; the whole files are written.
  void writeFiles(const World& world);
  void close();

 private:
  void openDiversity(const BatchOptions& options, double loadedCycle);
  void cutDiversity(const std::string& path, double loadedCycle);
  void flushDiversity();

  LineageFiles files_;
  std::uint64_t logEvery_ = 1;
  PosixFile diversity_;
  std::string rows_;
};

}  // namespace tavo
