/*
 * Keeps a batch run's lineage files in step with its world. The constructor probes the files that
 * are written whole and opens the two that grow by rows; afterCycle then adds rows and snapshots,
 * writeFiles brings everything up to date at a save or at the end, and close comes last. Diversity
 * rows wait in memory between flushes, so what is on disk may lag behind the world until
 * flushDiversity runs. Trouble with a file leaves here as a LineageFileError that names it.
 */
#include "simulator/batch/lineageoutputs.h"

#include <cstdio>
#include <optional>
#include <span>

#include "shared/appendlock.h"
#include "shared/bytes.h"
#include "shared/failures.h"
#include "shared/signals.h"
#include "shared/wholefile.h"
#include "simulator/batch/outputs.h"
#include "simulator/core/lineage.h"
#include "simulator/core/lineagetext.h"
#include "simulator/core/sampling.h"
#include "simulator/runfiles/cyclerows.h"

namespace tavo {

namespace {

// Only Failure and Interrupted are translated. A LineageFileError thrown inside the work passes
// through with its own text, which the open methods rely on, and so does a Refusal, which
// writePopulation turns into a LineageFileError itself.
template <typename Work>
void asLineageError(const std::string& file, Work work) {
  try {
    work();
  } catch (const Failure& failure) {
    throw LineageFileError{file, failureLine(failure.code())};
  } catch (const Interrupted&) {
    throw LineageFileError{file, "a signal ended its writing before it was whole"};
  }
}

void writeText(const std::string& path, const std::string& text) {
  asLineageError(path, [&] { writeWholeFile(path, bytesOf(text), WritePolicy::strict); });
}

}  // namespace

void startLineageOf(World& world, const BatchOptions& options,
                    std::span<const std::uint8_t> savedLineage) {
  // When the saved bytes are not taken the run still goes on; only a resume is told, since only
  // there do existing files expect the old lineage to continue.
  const bool taken = startLineage(world, taxaKeptFor(options.lineage), savedLineage);
  if (!taken && options.load && options.append) {
    std::fprintf(stderr,
                 "tavo batch: %s: holds no whole lineage of its world; its cells found new "
                 "roots\n",
                 options.load->c_str());
  }
}

LineageOutputs::LineageOutputs(const BatchOptions& options, double loadedCycle)
    : files_(options.lineage), logEvery_(options.logEvery) {
  // These files are only probed, as their text is made later. The probe comes before the row files
  // are opened, so an unwritable name ends the run before openDiversity can cut any rows.
  for (const auto* path : {&files_.phylogeny, &files_.newick, &files_.population})
    if (*path) asLineageError(**path, [&] { requireWritable(**path); });
  if (files_.diversity) openDiversity(options, loadedCycle);
  if (files_.abundance) openAbundance(options, loadedCycle);
}

void LineageOutputs::openAbundance(const BatchOptions& options, double loadedCycle) {
  const std::string& path = *files_.abundance;
  asLineageError(path, [&] {
    abundance_ = AbundanceFile(path, files_.abundanceMin);
    if (!mayAppendTo(abundance_.length(), options.append))
      throw LineageFileError{path, notEmptyText("file", "give --append")};
    // Rows are continued only when a world was loaded, because loadedCycle is what tells which of
    // them to keep; a file without rows is started even on a resume.
    if (!abundance_.holdsRows() || !options.load)
      abundance_.start();
    else if (!abundance_.continueAfter(loadedCycle))
      throw LineageFileError{path, "not an abundance file; it is left as it was"};
  });
}

void LineageOutputs::openDiversity(const BatchOptions& options, double loadedCycle) {
  const std::string& path = *files_.diversity;
  asLineageError(path, [&] {
    diversity_ = PosixFile(path, OpenMode::appendCreate);
    if (!mayAppendTo(diversity_.length(), options.append))
      throw LineageFileError{path, notEmptyText("file", "give --append")};
    // Only a diversity file is cut: anything else under the name is the user's and stays whole.
    if (diversity_.length() > 0 && options.load &&
        !cutRowsAfter(diversity_, diversityHeaderLine(), loadedCycle))
      throw LineageFileError{path, "not a diversity file; it is left as it was"};
    // The length is asked again after the cut. The header goes into rows_ and not into the file,
    // so a new file stays empty until the first flush.
    if (diversity_.length() == 0) rows_ = diversityHeaderLine();
  });
}

void LineageOutputs::afterCycle(const World& world) {
  const auto number = static_cast<std::uint64_t>(world.cycleNumber);
  // The cycle test is the log's own, so the diversity rows fall on the same cycles as the log
  // rows: with --log-every 100, cycles 101 and 201 give a row and 150 gives none.
  if (diversity_.isOpen() && cycleIsSampled(number, logEvery_)) {
    appendDiversityRow(rows_, *world.lineage, world.cycleNumber);
    // Rows gather up to 65536 bytes to spare a write per cycle. The test follows the append, so
    // the buffer can pass that size by part of a row.
    if (rows_.size() >= 1 << 16) flushDiversity();
  }
  if (abundance_.isOpen() && cycleIsSampled(number, logEvery_))
    asLineageError(abundance_.name(), [&] { abundance_.add(*world.lineage, world.cycleNumber); });
  // writePopulation dereferences the population's name, so a snapshot interval must come with one.
  if (files_.snapshotEvery && cycleIsSampled(number, *files_.snapshotEvery)) writePopulation(world);
}

// A snapshot's own name is locked while it is written: another run may write snapshots of the
// same names. A name without "{cycle}" is locked for the whole run already.
void LineageOutputs::writePopulation(const World& world) {
  const std::string text = populationText(*world.lineage, world.size, world.map, world.energy);
  const std::string path = snapshotName(*files_.population, world.cycleNumber);
  // Declared out here so that the lock, once taken, is held until the function returns, after
  // writeText is done.
  std::optional<ReplaceLock> lock;
  // If the name did not change it has no "{cycle}", and the run holds its lock already; a second
  // one is not asked for.
  if (path != *files_.population) {
    try {
      asLineageError(path, [&] { lock.emplace(path); });
    } catch (const Refusal& refusal) {
      throw LineageFileError{path, refusal.text};
    }
  }
  writeText(path, text);
}

void LineageOutputs::flushDiversity() {
  // The abundance file is flushed here too, and before the early return, so it goes out even when
  // no diversity row is waiting.
  if (abundance_.isOpen()) asLineageError(abundance_.name(), [&] { abundance_.flush(); });
  if (!diversity_.isOpen() || rows_.empty()) return;
  asLineageError(diversity_.name(), [&] { diversity_.append(bytesOf(rows_)); });
  // Reached only when the append did not throw; after a failure the rows are still in memory.
  rows_.clear();
}

void LineageOutputs::writeFiles(const World& world, PopulationFile population) {
  flushDiversity();
  // The population is taken out of a copy, so that lineageFileTexts leaves it alone: its name may
  // need the cycle number and its own lock, which writePopulation sees to.
  LineageFiles whole = files_;
  whole.population.reset();
  for (const auto& [path, text] : lineageFileTexts(world, whole)) writeText(path, text);
  if (files_.population && population == PopulationFile::write) writePopulation(world);
}

PopulationFile populationAtEnd(const LineageFiles& files, bool reachedItsEnd) {
  if (!files.population) return PopulationFile::skip;
  // Putting in any number shows whether the name has a "{cycle}": "pop.txt" comes back unchanged,
  // "pop-{cycle}.txt" does not. A plain name is written even by a run cut short, since the resumed
  // run replaces it.
  const bool numbered = snapshotName(*files.population, 0) != *files.population;
  return reachedItsEnd || !numbered ? PopulationFile::write : PopulationFile::skip;
}

void LineageOutputs::close() {
  // Rows still in memory would be lost if the file were closed first. Right after writeFiles there
  // are none, and this adds nothing to the diversity file.
  flushDiversity();
  if (diversity_.isOpen()) asLineageError(diversity_.name(), [&] { diversity_.close(); });
  if (abundance_.isOpen()) asLineageError(abundance_.name(), [&] { abundance_.close(); });
}

}  // namespace tavo
