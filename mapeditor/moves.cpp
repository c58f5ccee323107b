/*
 * Each arrow key is tested together with its edge of the map, so a refused move falls through to
 * the unchanged position.
 */
#include "mapeditor/moves.h"

#include "shared/console/textscreen.h"
#include "shared/mapfile.h"

namespace tavo {

int movedPosition(int position, Key key) {
  if (key == keys::up && position > screenColumns) return position - screenColumns;
  // The limit is 1840 - 80 = 1760: from there Down gives 1840, but 1761 is on the last row and
  // stays.
  if (key == keys::down && position <= mapLength - screenColumns) return position + screenColumns;
  if (key == keys::left && position > 1) return position - 1;
  if (key == keys::right && position < mapLength) return position + 1;
  return position;
}

}  // namespace tavo
