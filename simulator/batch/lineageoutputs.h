#pragma once
// The lineage files of a batch run: the diversity rows as the cycles run (on the log's cycles,
// cut and continued like the log on resume), the phylogeny and its Newick tree written whole at
// every save and at the end, and the population at the end and at its own cycles.
//
// The population's snapshots (--snapshot-every K) are the worlds whose log rows are written
// with --log-every K: cycle numbers 1 more than a multiple of K. They are never written at a
// checkpoint, and a name with "{cycle}" is written at the end only by a run that reached its
// end, so that a run cut short and resumed leaves the very files of the unbroken run.

#include <cstdint>
#include <span>
#include <string>

#include "shared/posixfile.h"
#include "simulator/commandline.h"
#include "simulator/core/world.h"
#include "simulator/runfiles/abundancefile.h"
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

enum class PopulationFile { skip, write };

// Whether the population is written at the end of a run, which reached its end or not.
PopulationFile populationAtEnd(const LineageFiles& files, bool reachedItsEnd);

class LineageOutputs {
 public:
  // Checks every file can be written and opens the diversity file; `loadedCycle` is the
  // world's number when the run starts.
  LineageOutputs(const BatchOptions& options, double loadedCycle);
  // After each cycle: the diversity row and the population snapshot the cycle is due.
  void afterCycle(const World& world);
  // At a save and at the end: the rows so far reach the file; the phylogeny and the Newick
  // tree are written, and the population when asked.
  void writeFiles(const World& world, PopulationFile population);
  void close();

 private:
  void openDiversity(const BatchOptions& options, double loadedCycle);
  void openAbundance(const BatchOptions& options, double loadedCycle);
  void flushDiversity();
  void writePopulation(const World& world);

  LineageFiles files_;
  std::uint64_t logEvery_ = 1;
  PosixFile diversity_;
  std::string rows_;
  AbundanceFile abundance_;
};

}  // namespace tavo
