/*
 * Holds one engine world for Python: makes or loads it, changes it, and gives its state as
 * records, text and files. Rows and columns from 0 become engine positions in positionOf, and the
 * lineage texts go through lineage(), which throws until trackLineages has started one. None of
 * the methods here takes a Call itself, so the caller must hold one around them.
 */
#include "python/pythonworld.h"

#include <algorithm>
#include <string>
#include <vector>

#include "python/fileerrors.h"
#include "python/wholeoutput.h"
#include "shared/basictypes.h"
#include "shared/cellfile.h"
#include "shared/inputfile.h"
#include "shared/mapfile.h"
#include "shared/posixfile.h"
#include "simulator/core/lineage.h"
#include "simulator/core/lineageimage.h"
#include "simulator/core/lineagetext.h"
#include "simulator/core/operations.h"
#include "simulator/core/statusimage.h"
#include "simulator/core/worldchange.h"
#include "simulator/runfiles/statusfile.h"

namespace tavo::python {

PythonWorld::PythonWorld(WorldSize size, std::optional<std::uint64_t> seed) : world_(size) {
  useCompactGenerations(world_);
  seed_ = seedRun(world_, seed);
  startRun(world_);
}

// The world is first built like a new one and then overwritten by the file's. It is handed out
// only after the last check; an earlier throw destroys it, so no half-loaded world reaches the
// caller.
PythonWorld::Loaded PythonWorld::load(const std::string& path, std::optional<std::uint64_t> seed) {
  requireReadable(path);
  const std::optional<SavedWorld> saved = onFile(path, [&] { return readStatusFile(path); });
  if (!saved) throw FileContentError{path, "not a valid status file"};
  // A world's size is fixed for its life: the loaded one is made of the file's size.
  auto loaded = std::make_unique<PythonWorld>(saved->size, std::nullopt);
  World& world = loaded->world_;
  const LoadedDraws draws =
      applyChange(world, change::LoadWorld{*saved, {Loader::batch, seed, path}});
  // The constructor has already stored a seed of its own, made without the caller's; this replaces
  // it with the one that belongs to the loaded run.
  loaded->seed_ = draws.seed;
  // A lineage is taken up later, by track_lineages(); one that could never be is said now.
  if (saved->lineageDamaged ||
      (!saved->lineage.empty() &&
       !decodeLineage(saved->lineage, world.currentGeneration, TaxaKept::all))) {
    throw FileContentError{path, "holds a lineage that is not one of its world"};
  }
  // The decoding above was only a test and its result is dropped. The bytes are kept because the
  // caller chooses which taxa to keep only at trackLineages.
  loaded->savedLineage_ = saved->lineage;
  startRun(world);
  return {std::move(loaded), draws.warning};
}

void PythonWorld::save(const std::string& path) const {
  std::vector<std::uint8_t> image;
  // The whole image is made in memory before the output is touched.
  encodeStatus(savedWorldOf(world_), image);
  writeWholeOutput(path, image);
}

// Compares with the cycles left instead of adding to the counter, as a sum could wrap: 10 + (2^64
// - 5) comes out as 5 and would look small.
void PythonWorld::requireCountable(std::uint64_t cycles) const {
  const auto counter = static_cast<std::uint64_t>(world_.cycleNumber);
  if (cycles > cyclesLeftFrom(counter)) throw BadArgument{"n: " + tooManyCycles(counter)};
}

void PythonWorld::place(int row, int column, const GeneRecord& genes) {
  const int position = positionOf(world_.size, row, column);
  applyChange(world_, change::PlaceCell{position, genes});
}

void PythonWorld::placeFile(int row, int column, const std::string& path) {
  // Called only for its check, the result is dropped: a bad row or column is reported before the
  // file is opened.
  positionOf(world_.size, row, column);
  requireReadable(path);
  place(row, column, onFile(path, [&] { return readCellFile(path); }));
}

void PythonWorld::setTerrain(const std::string& map) {
  applyChange(world_, change::SetTerrain{map});
}

void PythonWorld::loadMap(const std::string& path) {
  // The file is read and checked in full before the change is applied, so a refused map leaves the
  // old terrain.
  applyChange(world_, change::SetTerrain{terrainOfMapFile(path, world_.size)});
}

void PythonWorld::setMutation(std::int16_t frequency) {
  applyChange(world_, change::SetMutation{frequency});
}

void PythonWorld::clear() { clearWorld(world_); }

StatisticsRecord PythonWorld::census() { return takeStatistics(world_); }

void PythonWorld::trackLineages(TaxaKept kept) {
  // An existing lineage stays, whatever `kept` says. The saved bytes serve only this start and are
  // then freed; if starting throws, they are still there.
  if (!world_.lineage) startLineage(world_, kept, savedLineage_);
  savedLineage_.clear();
}

const Lineage& PythonWorld::lineage() const {
  if (!world_.lineage) throw LineagesNotTracked{};
  return *world_.lineage;
}

std::string PythonWorld::phylogenyText() const { return phylogenyCsv(lineage()); }

std::string PythonWorld::populationText() const {
  // Without tavo:: the name would find this member function, which hides the one in the namespace.
  return tavo::populationText(lineage(), world_.size, world_.map, world_.energy);
}

std::string PythonWorld::diversityText() const {
  std::string text = diversityHeaderLine();
  appendDiversityRow(text, lineage(), world_.cycleNumber);
  return text;
}

std::string PythonWorld::abundanceText(std::int64_t smallestCount) {
  std::string text = abundanceHeaderLine();
  // The marks carry over from call to call and from runs, so that all these rows fit into one
  // table.
  appendAbundanceRows(text, lineage(), world_.cycleNumber, smallestCount, abundanceMarks);
  return text;
}

PythonWorld::Call::Call(PythonWorld& world) : busy_(world.busy_) {
  // exchange sets the flag and reads its old value in one step, so of two threads only one finds
  // it false. A constructor that throws gets no destructor call, so the refused call does not
  // clear the flag the other still holds.
  if (busy_.exchange(true)) throw WorldBusy{};
}

PythonWorld::Call::~Call() { busy_.store(false); }

int positionOf(WorldSize size, int row, int column) {
  if (row < 0 || row >= size.rows) {
    throw BadArgument{"row must be from 0 to " + std::to_string(size.rows - 1) + ", not " +
                      std::to_string(row)};
  }
  if (column < 0 || column >= size.columns) {
    throw BadArgument{"column must be from 0 to " + std::to_string(size.columns - 1) + ", not " +
                      std::to_string(column)};
  }
  // The engine counts rows and columns from 1: (11, 39) from Python is row 12, column 40 here.
  return size.positionAt(row + 1, column + 1);
}

std::string terrainOfMapFile(const std::string& path, WorldSize size) {
  requireReadable(path);
  const std::vector<std::uint8_t> bytes =
      onFile(path, [&] { return readInputFile(path, smallInputFileLimit); });
  try {
    // onFile translates only a Failure; a MapShapeError passes through it to the catch below,
    // which adds the file's name.
    return onFile(path, [&] { return terrainFor({bytes.begin(), bytes.end()}, size); });
  } catch (const MapShapeError& error) {
    throw FileContentError{path, error.what()};
  }
}

std::string sizeText(WorldSize size) {
  return std::to_string(size.rows) + " x " + std::to_string(size.columns);
}

}  // namespace tavo::python
