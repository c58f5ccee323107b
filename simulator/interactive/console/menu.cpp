#include "simulator/interactive/console/menu.h"

#include <optional>
#include <string_view>

#include "shared/basictypes.h"
#include "shared/failures.h"
#include "simulator/interactive/console/commands.h"
#include "simulator/interactive/console/statistics.h"
#include "simulator/interactive/console/statuscommands.h"
#include "simulator/interactive/pacedwait.h"

namespace tavo {

namespace {

std::uint8_t lowerCase(std::uint8_t character) {
  return (character >= 'A' && character <= 'Z') ? static_cast<std::uint8_t>(character + 32)
                                                : character;
}

void moveScreenCursor(Simulator& sim, Key key) {
  const CursorPlace place = moveCursor({sim.console.cursorRow, sim.console.cursorColumn}, key);
  // The place is kept after the command, as after every command.
  sim.screen.locate(place.row, place.column);
}

bool isCursorKey(Key key) {
  return key == keys::up || key == keys::down || key == keys::left || key == keys::right;
}

// The keys are tested in the order of the menu's key table; one key runs at most one command.
// A command yields the action the operator asked for; the cursor keys and V only move the cursor
// or show genes.
std::optional<OperatorAction> dispatch(Simulator& sim, Key key) {
  if (key == Key::of(keys::escape)) return action::End{};
  if (isCursorKey(key)) {
    moveScreenCursor(sim, key);
    return std::nullopt;
  }
  if (key.extended()) return std::nullopt;
  switch (lowerCase(key.character)) {
    case 's': return askStatistics(sim);
    case 'l': return askStatusSave(sim);
    case 'h': return askStatusToLoad(sim);
    case 'k': return askMapToLoad(sim);
    case 'c': return askCellToPlace(sim);
    case 'f': return action::Continue{};
    case 'n': return action::OneStep{};
    case 'm': return askMutationFrequency(sim);
    case 'v': toggleGeneView(sim); break;
    default: break;
  }
  return std::nullopt;
}

void saveCursorPlace(Simulator& sim) {
  sim.console.cursorRow = sim.screen.row();
  sim.console.cursorColumn = sim.screen.column();
}

}  // namespace

CursorPlace moveCursor(CursorPlace place, Key key) {
  if (key == keys::up && place.row > 1) return {place.row - 1, place.column};
  if (key == keys::down && place.row < classicRows) return {place.row + 1, place.column};
  if (key == keys::left) {
    if (place.column > 1) return {place.row, place.column - 1};
    if (place.row > 1) return {place.row - 1, screenColumns};
  }
  if (key == keys::right) {
    if (place.column < screenColumns) return {place.row, place.column + 1};
    if (place.row < classicRows) return {place.row + 1, 1};
  }
  return place;
}

void openMenu(Simulator& sim) {
  sim.menuRequested = false;
  // While the console is open the space bar, + and - are ordinary keys.
  sim.keyboard.spaceRaisesF1 = false;
  releasePaceKeys(sim);
  blankPace(sim);
  writeMenuLines(sim.screen, MenuForm::full);
  ConsoleState& console = sim.console;
  if (console.cursorRow == 0) console.cursorRow = 1;
  if (console.cursorColumn == 0) console.cursorColumn = 1;
  sim.screen.locate(console.cursorRow, console.cursorColumn);
  while (true) {
    const Key key = sim.keyboard.waitKey();
    saveCursorPlace(sim);
    std::optional<OperatorAction> action = dispatch(sim, key);
    if (action) {
      sim.journal.record(*action, sim.world.cycleNumber);
      applyAction(sim, std::move(*action));
    }
    saveCursorPlace(sim);
    if (console.leave) {
      console.leave = false;
      blankBottomRows(sim.screen);
      sim.keyboard.spaceRaisesF1 = true;
      takePaceKeys(sim);
      if (console.singleStep) {
        console.singleStep = false;
        sim.menuRequested = true;
      }
      return;
    }
  }
}

void onF1Pressed(Simulator& sim) {
  // The terminal bell stands in for the PC speaker's short tone.
  sim.screen.bell();
  sim.menuRequested = true;
}

}  // namespace tavo
