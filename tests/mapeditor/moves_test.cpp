/*
 * Checks movedPosition as a table: a position from 1 to 1840 and a key go in, and the new position
 * comes out, with no screen or editor involved.
 */
#include "mapeditor/moves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

struct MoveCase {
  std::string name;
  int from = 1;
  Key key{};
  int to = 1;
};

// Up and Down change the position by 80, but only when the result stays within the map: 1760 goes
// down to 1840, while 1761 stays. Left and Right change it by 1 and so cross row ends, as from 321
// to 320. Other keys give the position back unchanged.
TEST(MovedPosition, FollowsTheMoveTable) {
  const std::vector<MoveCase> cases = {
      {"Up on row 1, column 1", 1, keys::up, 1},
      {"Up on row 1, column 80", 80, keys::up, 80},
      {"Up from row 2, column 1", 81, keys::up, 1},
      {"Up from row 23, column 80", 1840, keys::up, 1760},
      {"Down on row 23, column 1", 1761, keys::down, 1761},
      {"Down on position 1840", 1840, keys::down, 1840},
      {"Down from row 22, column 80", 1760, keys::down, 1840},
      {"Down from position 1", 1, keys::down, 81},
      {"Left on position 1", 1, keys::left, 1},
      {"Left inside a row", 42, keys::left, 41},
      {"Left from row 5, column 1 to row 4, column 80", 321, keys::left, 320},
      {"Right from row 4, column 80 to row 5, column 1", 320, keys::right, 321},
      {"Right on position 1840", 1840, keys::right, 1840},
      {"Right inside a row", 1839, keys::right, 1840},
      {"Home does nothing", 500, keys::home, 500},
      {"End does nothing", 500, keys::end, 500},
      {"Page Up does nothing", 500, keys::pageUp, 500},
      {"Delete does nothing", 500, keys::del, 500},
      {"F2 does nothing", 500, keys::f2, 500},
      {"an unknown scan code does nothing", 500, Key::extendedKey(0), 500},
  };
  for (const MoveCase& c : cases) {
    EXPECT_EQ(movedPosition(c.from, c.key), c.to) << c.name;
  }
}

}  // namespace
}  // namespace tavo
