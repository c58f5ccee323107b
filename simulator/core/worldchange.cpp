/*
 * Carries out one change value on the world: std::visit picks the Applier overload for the
 * alternative held, and that overload calls the matching operation. Only a load passes on a result
 * of its own.
 */
#include "simulator/core/worldchange.h"

namespace tavo {

namespace {

// There is no catch-all overload, so a new alternative in WorldChange does not compile until it is
// handled here.
struct Applier {
  World& world;

  LoadedDraws operator()(const change::PlaceCell& place) const {
    placeCell(world, place.position, place.genes);
    return {};
  }
  LoadedDraws operator()(const change::SetTerrain& terrain) const {
    setTerrain(world, terrain.map);
    return {};
  }
  LoadedDraws operator()(const change::SetMutation& set) const {
    setMutationFrequency(world, set.frequency);
    return {};
  }
  LoadedDraws operator()(const change::LoadWorld& load) const {
    return applySavedWorld(world, load.saved, load.request);
  }
};

}  // namespace

LoadedDraws applyChange(World& world, const WorldChange& change) {
  return std::visit(Applier{world}, change);
}

}  // namespace tavo
