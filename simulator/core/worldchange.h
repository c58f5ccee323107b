#pragma once
// A change of a world between cycles as a value: what the operator's C, K, M and H, an events
// file's cell, terrain, mutation and load (once the files it names are read), the journal's lines
// and the Python module's calls all come to. One function applies every change; each front end
// shows the result in its own way.

#include <cstdint>
#include <string>
#include <variant>

#include "shared/basictypes.h"
#include "simulator/core/operations.h"
#include "simulator/core/statusimage.h"
#include "simulator/core/world.h"

namespace tavo {

namespace change {

struct PlaceCell {  // the empty record removes the cell
  int position = 1;
  GeneRecord genes{};
};
struct SetTerrain {
  std::string map;
};
struct SetMutation {
  std::int16_t frequency = 0;
};
struct LoadWorld {
  SavedWorld saved;
  LoadRequest request;  // who loads, with what seed; request.file is the file it came from
};

}  // namespace change

using WorldChange =
    std::variant<change::PlaceCell, change::SetTerrain, change::SetMutation, change::LoadWorld>;

// The change, through the operations. What a load did to the draws (asBefore for any other
// change).
LoadedDraws applyChange(World& world, const WorldChange& change);

}  // namespace tavo
