#include "simulator/interactive/interactiveevents.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shared/appendlock.h"
#include "shared/failures.h"
#include "shared/posixfile.h"
#include "shared/signals.h"
#include "simulator/core/census.h"
#include "simulator/core/lineage.h"
#include "simulator/events/eventactions.h"
#include "simulator/interactive/console/menu.h"
#include "simulator/interactive/console/statuscommands.h"
#include "simulator/interactive/display.h"
#include "simulator/interactive/outputlocks.h"
#include "simulator/runfiles/cyclename.h"

namespace tavo {

namespace {

// The program's own part of an event: a save as L makes it, the log as S switches it, a pause.
struct ProgramAction {
  Simulator& sim;

  void operator()(const SaveStatus& save) const {
    const std::string path =
        nameForCycle(save.file, static_cast<std::uint64_t>(sim.world.cycleNumber));
    const std::optional<std::string> snapshot =
        snapshotOfItsOwn(sim.lineageFiles, sim.world.cycleNumber);
    action::SaveStatus saving{path, std::nullopt, lockWhileRunning(path),
                              snapshot ? lockWhileRunning(*snapshot) : ReplaceLock()};
    // Before the console first opens (an event of cycle 0) its cursor has no place yet, and the
    // save puts the cursor back where it was: at the top left, where the console starts.
    if (sim.console.cursorRow == 0) sim.console.cursorRow = 1;
    if (sim.console.cursorColumn == 0) sim.console.cursorColumn = 1;
    saveStatusTo(sim, saving);
  }
  void operator()(const LogOn& on) const {
    sim.statistics.switchOff();
    PosixFile log(on.file, OpenMode::appendCreate);
    // A log another run appends to fails as a save does (lockWhileRunning).
    if (lockForAppending(log) == AppendLock::inUse) throw Failure(failure::fileAlreadyOpen);
    if (!mayAppendTo(log.length(), on.append)) throw Failure(failure::pathFileAccessError);
    sim.statistics.switchOn(std::move(log));
  }
  void operator()(const LogOff&) const { sim.statistics.switchOff(); }
  void operator()(const Stop&) const { pause(); }
  void operator()(const Pause&) const { pause(); }
  template <typename WorldsOwn>
  void operator()(const WorldsOwn&) const {}

  void pause() const {
    sim.screen.bell();
    sim.menuRequested = true;
  }
};

// The event goes into the journal as it acts, with what it read, so that a replay of the
// journal changes the world as the session did.
void act(Simulator& sim, const Event& event) {
  try {
    const EventAction action =
        sim.journal.isOpen() ? withFilesRead(event.action, sim.world.size) : event.action;
    sim.journal.record(Event{event.time, action, event.line}, sim.world.cycleNumber);
    if (applyToWorld(sim.world, action)) {
      if (!std::holds_alternative<SetMutation>(action)) drawMap(sim);
      return;
    }
  } catch (const EventFileError& error) {
    throw Failure(error.code);
  }
  std::visit(ProgramAction{sim}, event.action);
}

}  // namespace

void loadEvents(Simulator& sim, const std::string& path) {
  sim.eventsFile = path;
  std::vector<Event> events =
      parseEvents(readEventsText(path), EventsReader::interactive, classicSize);
  // Conditions on the roots or taxa count the lineage, which the world then keeps.
  if (needsLineage(events) && !sim.world.lineage) startLineage(sim.world, TaxaKept::ancestry);
  sim.events.emplace(std::move(events), 1, std::numeric_limits<std::uint64_t>::max());
}

void actBetweenCycles(Simulator& sim) {
  if (!sim.events) return;
  try {
    // A signal is noticed between any two events, however many a moment holds.
    throwIfTerminated();
    while (const Event* event =
               sim.events->nextDue(static_cast<std::uint64_t>(sim.world.cycleNumber))) {
      act(sim, *event);
      throwIfTerminated();
    }
  } catch (const EventsLoop& loop) {
    throw EventsEnded(sim.eventsFile + ":" + std::to_string(loop.line()) + ": " + loop.what());
  }
}

void actAtCycleEnd(Simulator& sim, int individuals) {
  if (!sim.events) return;
  sim.events->cycleEnded(
      countsAtCycleEnd(sim.world, *sim.events, static_cast<std::uint64_t>(individuals)));
  actBetweenCycles(sim);
}

void consoleLeft(Simulator& sim) {
  if (sim.events) sim.events->counterSetByHand();
}

}  // namespace tavo
