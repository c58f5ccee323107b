/*
 * Turns the action of an event into a change of the world. applyToWorld visits the action with
 * ChangeOf, which reads the files it names and builds a WorldChange, and applyChange then carries
 * that out. Reading and checking come before the world is touched, so a file that cannot be used
 * leaves it as it was. withFilesRead uses the same readers, but puts what they found into the
 * action instead of applying it.
 */
#include "simulator/events/eventactions.h"

#include <optional>
#include <vector>

#include "shared/cellfile.h"
#include "shared/failures.h"
#include "shared/inputfile.h"
#include "shared/mapfile.h"
#include "shared/numbers.h"
#include "shared/posixfile.h"
#include "simulator/core/census.h"
#include "simulator/core/engine.h"
#include "simulator/core/statusimage.h"
#include "simulator/core/worldchange.h"

namespace tavo {

namespace {

// Runs `read` and rethrows its errors as EventFileError, so that they name the file. A Failure
// keeps its own code, a MapShapeError gets the default one, and other exceptions pass through
// unchanged.
template <typename Read>
auto reading(const std::string& file, Read read) {
  try {
    return read();
  } catch (const Failure& failure) {
    throw EventFileError{file, failureLine(failure.code()), failure.code()};
  } catch (const MapShapeError& error) {
    throw EventFileError{file, error.what()};
  }
}

// A file an event names, read once: its digest is the digest of what is used.
std::vector<std::uint8_t> readOnce(const std::string& file, std::size_t limit,
                                   std::optional<Sha256>& digest) {
  std::vector<std::uint8_t> bytes = reading(file, [&] { return readInputFile(file, limit); });
  digest = sha256Of(bytes);
  return bytes;
}

// A map file an event names, as the terrain of a world of `size`.
std::string terrainIn(const std::string& file, WorldSize size, std::optional<Sha256>& digest) {
  const std::vector<std::uint8_t> bytes = readOnce(file, smallInputFileLimit, digest);
  // Wrapped a second time because the shape of the map is checked here, after readOnce has
  // returned.
  return reading(file, [&] { return terrainFor(std::string(bytes.begin(), bytes.end()), size); });
}
// Genes written in the event itself need no file, and `digest` then stays empty.
GeneRecord genesOf(const PlaceCell& cell, std::optional<Sha256>& digest) {
  if (!cell.file) return cell.genes;
  return cellRecordOf(readOnce(*cell.file, smallInputFileLimit, digest));
}

// The digest is compared before the bytes are decoded, so a file that differs from the one the
// event names is reported as that, even when it is no valid status file either. readOnce has
// filled `digest` by the time it is dereferenced.
SavedWorld savedWorldIn(const LoadStatus& load, WorldSize size, std::optional<Sha256>& digest) {
  const std::vector<std::uint8_t> bytes = readOnce(load.file, inputFileLimit, digest);
  if (load.sha256 && *digest != *load.sha256) {
    throw EventFileError{load.file, "its SHA-256 is " + hexDigits(*digest) + ", not " +
                                        hexDigits(*load.sha256) + " as the event says"};
  }
  const std::optional<SavedWorld> saved = decodeStatus(bytes);
  if (!saved) throw EventFileError{load.file, "not a valid status file"};
  // A world keeps its size for its life: a file of another size is another world.
  if (saved->size != size)
    throw EventFileError{load.file, "a world of " + worldSizeText(saved->size) + "; this one is " +
                                        worldSizeText(size)};
  return *saved;
}

// The world's change an action comes to, with the files it names read; nothing for the front
// end's own actions.
struct ChangeOf {
  // The caller's digest, filled as a side effect of the visit. It stays empty when the action
  // names no file.
  std::optional<Sha256>& digest;
  WorldSize size;

  std::optional<WorldChange> operator()(const SetMutation& set) const {
    return change::SetMutation{set.frequency};
  }
  std::optional<WorldChange> operator()(const PlaceCell& cell) const {
    return change::PlaceCell{size.positionAt(cell.row, cell.column), genesOf(cell, digest)};
  }
  std::optional<WorldChange> operator()(const SetTerrain& terrain) const {
    if (!terrain.file) return change::SetTerrain{terrain.terrain};
    return change::SetTerrain{terrainIn(*terrain.file, size, digest)};
  }
  // A load takes the file's generator as H does.
  std::optional<WorldChange> operator()(const LoadStatus& load) const {
    return change::LoadWorld{savedWorldIn(load, size, digest),
                             {Loader::console, std::nullopt, load.file}};
  }
  // Chosen only when no overload above matches. A new action that changes the world needs its own
  // overload: without one it lands here with no compile error, and applyToWorld returns false.
  template <typename Other>
  std::optional<WorldChange> operator()(const Other&) const {
    return std::nullopt;
  }
};

}  // namespace

std::string readEventsText(const std::string& path) {
  constexpr std::size_t limit = std::size_t{64} << 20;
  PosixFile file(path, OpenMode::readOnly);
  std::string text;
  std::vector<std::uint8_t> piece(std::size_t{1} << 16);
  while (const std::size_t got = file.read(piece)) {
    text.append(piece.begin(), piece.begin() + std::ptrdiff_t(got));
    // Checked after each piece is added, so the text never grows more than one piece (64 KiB) past
    // the limit of 64 MiB. A text of exactly 64 MiB is accepted.
    if (text.size() > limit) throw Failure(failure::outOfStringSpace);
    if (got < piece.size()) break;
  }
  return text;
}

EventAction withFilesRead(const EventAction& action, WorldSize size) {
  std::optional<Sha256> digest;
  if (const auto* cell = std::get_if<PlaceCell>(&action); cell && cell->file)
    return PlaceCell{cell->row, cell->column, std::nullopt, genesOf(*cell, digest)};
  if (const auto* terrain = std::get_if<SetTerrain>(&action); terrain && terrain->file)
    return SetTerrain{std::nullopt, terrainIn(*terrain->file, size, digest)};
  // The load checks the digest, so that what it loads is what the journal names.
  if (const auto* load = std::get_if<LoadStatus>(&action); load && !load->sha256) {
    // The bytes are only hashed here; savedWorldIn decodes them when the load is applied. A load
    // that already carries a digest is returned unchanged below.
    readOnce(load->file, inputFileLimit, digest);
    return LoadStatus{load->file, digest};
  }
  return action;
}

bool applyToWorld(World& world, const EventAction& action, std::optional<Sha256>* fileRead) {
  std::optional<Sha256> digest;
  const std::optional<WorldChange> change = std::visit(ChangeOf{digest, world.size}, action);
  if (!change) return false;
  applyChange(world, *change);
  // Set for every action of the world, to empty when no file was read. It is left untouched when
  // the function returns false.
  if (fileRead) *fileRead = digest;
  return true;
}

CycleCounts countsAtCycleEnd(World& world, const EventSchedule& schedule,
                             std::uint64_t individuals) {
  CycleCounts counts;
  counts.individuals = individuals;
  // Counted only on demand; otherwise counts.species keeps its default, as do roots and taxa
  // without a lineage.
  if (schedule.needsSpecies()) counts.species = static_cast<std::uint64_t>(CountSpecies(world));
  if (world.lineage) {
    counts.roots = static_cast<std::uint64_t>(world.lineage->livingTrees);
    counts.taxa = world.lineage->living.size();
  }
  counts.cycle = static_cast<std::uint64_t>(world.cycleNumber);
  return counts;
}

}  // namespace tavo
