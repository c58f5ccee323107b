#include "simulator/events/eventactions.h"

#include <optional>
#include <vector>

#include "shared/cellfile.h"
#include "shared/failures.h"
#include "shared/mapfile.h"
#include "shared/posixfile.h"
#include "simulator/core/engine.h"
#include "simulator/core/operations.h"
#include "simulator/core/statusimage.h"
#include "simulator/runfiles/statusfile.h"

namespace tavo {

namespace {

template <typename Read>
auto reading(const std::string& file, Read read) {
  try {
    return read();
  } catch (const Failure& failure) {
    throw EventFileError{
        file, "failure " + std::to_string(failure.code()) + ": " + failureText(failure.code()),
        failure.code()};
  }
}

GeneRecord genesOf(const PlaceCell& cell) {
  if (!cell.file) return cell.genes;
  return reading(*cell.file, [&] { return readCellFile(*cell.file); });
}

SavedWorld savedWorldIn(const LoadStatus& load) {
  if (load.sha256) {
    const Sha256 found = reading(load.file, [&] { return sha256OfFile(load.file); });
    if (found != *load.sha256)
      throw EventFileError{load.file, "its SHA-256 is " + hexDigits(found) + ", not " +
                                          hexDigits(*load.sha256) + " as the event says"};
  }
  const std::optional<SavedWorld> saved =
      reading(load.file, [&] { return readStatusFile(load.file); });
  if (!saved) throw EventFileError{load.file, "not a valid status file"};
  return *saved;
}

struct WorldAction {
  World& world;

  bool operator()(const SetMutation& set) const {
    setMutationFrequency(world, set.frequency);
    return true;
  }
  bool operator()(const PlaceCell& cell) const {
    placeCell(world, positionAt(cell.row, cell.column), genesOf(cell));
    return true;
  }
  bool operator()(const SetTerrain& terrain) const {
    setTerrain(world, terrain.file
                          ? reading(*terrain.file, [&] { return loadMapLine(*terrain.file); })
                          : terrain.terrain);
    return true;
  }
  bool operator()(const LoadStatus& load) const {
    applySavedWorld(world, savedWorldIn(load));
    return true;
  }
  template <typename Other>
  bool operator()(const Other&) const {
    return false;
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
    if (text.size() > limit) throw Failure(failure::outOfStringSpace);
    if (got < piece.size()) break;
  }
  return text;
}

bool applyToWorld(World& world, const EventAction& action) {
  if (!std::visit(WorldAction{world}, action)) return false;
  world.individualCount = countIndividuals(world);
  return true;
}

}  // namespace tavo
