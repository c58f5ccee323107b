#pragma once
// The cursor moves of the map editor as a pure rule over positions.

#include "shared/console/keys.h"

namespace tavo {

// The position an arrow key leads to from `position` (1 to classicPositions). The map does not wrap
// at its outer edges, but Left and Right run on across the ends of the rows. Any other key, or a
// move off the map, leaves the position as it is.
int movedPosition(int position, Key key);

}  // namespace tavo
