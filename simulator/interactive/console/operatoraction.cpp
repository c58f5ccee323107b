#include "simulator/interactive/console/operatoraction.h"

#include <utility>

#include "shared/failures.h"
#include "simulator/interactive/console/statuscommands.h"
#include "simulator/interactive/display.h"

namespace tavo {

namespace {

void returnToCursor(Simulator& sim) {
  sim.screen.locate(sim.console.cursorRow, sim.console.cursorColumn);
}

// One overload for each kind of action.
struct Applier {
  Simulator& sim;

  void operator()(const change::PlaceCell& place) const {
    applyChange(sim.world, place);
    drawCell(sim, place.position);
    sim.screen.setColours(15, 0);
    returnToCursor(sim);
  }
  void operator()(const change::SetTerrain& terrain) const {
    applyChange(sim.world, terrain);
    drawMap(sim);
    returnToCursor(sim);
  }
  void operator()(const change::SetMutation& set) const {
    applyChange(sim.world, set);
    drawTopRow(sim);
    returnToCursor(sim);
  }
  // The cursor starts again at the top left of the loaded map.
  void operator()(const change::LoadWorld& load) const {
    applyChange(sim.world, load);
    drawMap(sim);
    sim.screen.locate(1, 1);
    sim.console.cursorRow = 1;
    sim.console.cursorColumn = 1;
  }
  void operator()(action::SaveStatus& save) const { saveStatusTo(sim, save); }
  void operator()(action::StatisticsOn& on) const {
    sim.statistics.switchOn(std::move(on.log));
    drawTopRow(sim);
    returnToCursor(sim);
  }
  // The key that ends the message stays queued: the command loop takes it as its next command.
  void operator()(const action::StatisticsOff&) const {
    TextScreen& screen = sim.screen;
    screen.locate(1, 1);
    screen.setColours(15, 0);
    sim.statistics.switchOff();
    screen.write("Statistikk avsl\x86tt. Trykk en tast.");
    sim.keyboard.waitWithoutTaking();
    drawTopRow(sim);
    returnToCursor(sim);
  }
  // As F and at once F1 would, without the tone.
  void operator()(const action::OneStep&) const {
    sim.console.leave = true;
    sim.console.singleStep = true;
  }
  void operator()(const action::Continue&) const { sim.console.leave = true; }
  // Nothing is saved. The statistics log is closed here so that a delayed write error still
  // reaches the error report; the gene database closes as the world goes.
  [[noreturn]] void operator()(const action::End&) const {
    sim.screen.setColours(7, 0);
    sim.screen.clear();
    sim.statistics.switchOff();
    throw ProgramEnd{0};
  }
};

}  // namespace

void applyAction(Simulator& sim, OperatorAction action) { std::visit(Applier{sim}, action); }

}  // namespace tavo
