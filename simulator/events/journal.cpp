#include "simulator/events/journal.h"

#include <stdexcept>
#include <variant>

#include "shared/appendlock.h"
#include "shared/basictypes.h"
#include "shared/bytes.h"
#include "shared/refusal.h"
#include "shared/sha256.h"
#include "shared/version.h"
#include "simulator/events/schedulestate.h"

namespace tavo {

namespace {

struct EventOf {
  std::uint64_t cycle;

  Event at(EventAction action) const { return {AtCycle{cycle}, std::move(action), 0}; }

  std::optional<Event> operator()(const change::PlaceCell& place) const {
    return at(PlaceCell{classicSize.rowOf(place.position), classicSize.columnOf(place.position),
                        std::nullopt, place.genes});
  }
  std::optional<Event> operator()(const change::SetTerrain& terrain) const {
    return at(SetTerrain{std::nullopt, terrain.map});
  }
  std::optional<Event> operator()(const change::SetMutation& set) const {
    return at(SetMutation{set.frequency});
  }
  std::optional<Event> operator()(const change::LoadWorld& load) const {
    return at(LoadStatus{load.request.file, sha256OfFile(load.request.file)});
  }
  std::optional<Event> operator()(const action::SaveStatus& save) const {
    return at(SaveStatus{save.path});
  }
  // A log the operator agreed to go on with is one the replay appends to.
  std::optional<Event> operator()(const action::StatisticsOn& on) const {
    return at(LogOn{on.log.name(), on.log.length() > 0});
  }
  std::optional<Event> operator()(const action::StatisticsOff&) const { return at(LogOff{}); }
  std::optional<Event> operator()(const action::End&) const { return at(Stop{}); }
  std::optional<Event> operator()(const action::OneStep&) const { return std::nullopt; }
  std::optional<Event> operator()(const action::Continue&) const { return std::nullopt; }
};

}  // namespace

std::optional<Event> journalEvent(const OperatorAction& action, std::uint64_t cycle) {
  return std::visit(EventOf{cycle}, action);
}

std::string journalHeader(const std::optional<std::uint64_t>& seed) {
  const std::string draws = seed ? "seed " + std::to_string(*seed)
                                 : "draws from the clock, so a replay takes other draws";
  return "# tavo " + std::string(suiteVersion) + " journal; " + draws + "\n";
}

Journal::Journal(const std::string& path, const std::optional<std::uint64_t>& seed)
    : file_(path, OpenMode::appendCreate) {
  // Another session's journal, or a log a batch run appends to, is in use before it is full.
  if (lockForAppending(file_) == AppendLock::inUse) throw Refusal{path, inUseText};
  if (file_.isRegularFile() && file_.length() > 0)
    throw std::runtime_error(path + ": the journal is not empty; give a new name");
  const std::string header = journalHeader(seed);
  file_.append(bytesOf(header));
  lines_ = 1;
}

void Journal::write(const Event& event) {
  const bool pause = std::holds_alternative<Pause>(event.action);
  const std::uint64_t cycle = std::get<AtCycle>(event.time).cycle;
  const std::string line =
      pause ? "# " + std::to_string(cycle) + " pause\n" : eventLine(event) + "\n";
  file_.append(bytesOf(line));
  ++lines_;
  if (pause) return;
  ++events_;
  lastCycle_ = cycle;
  if (const auto* on = std::get_if<LogOn>(&event.action)) {
    log_ = on->file;
    logSwitched_ = true;
  } else if (std::holds_alternative<LogOff>(event.action)) {
    log_.reset();
    logSwitched_ = true;
  }
}

void Journal::record(const OperatorAction& action, double cycleNumber) {
  if (!isOpen()) return;
  const std::optional<Event> event = journalEvent(action, static_cast<std::uint64_t>(cycleNumber));
  if (event) write(*event);
}

void Journal::record(const Event& event, double cycleNumber) {
  if (!isOpen()) return;
  // The events file's `stop` only pauses the interactive program; the operator's Esc ends it.
  const bool pauses = std::holds_alternative<Stop>(event.action);
  write({AtCycle{static_cast<std::uint64_t>(cycleNumber)}, pauses ? Pause{} : event.action, 0});
}

std::vector<std::uint8_t> Journal::replayState() const {
  if (!isOpen()) return {};
  // The replay starts from a new world, so its `begin` is 1; every line is a cycle-number
  // event, each acted once the counter reached it, the last of them at its own moment.
  RunEventsState state;
  state.schedule = {1, events_, {}, {}, lastCycle_, lines_};
  state.log = log_;
  state.logSwitched = logSwitched_;
  return encodeRunEvents(state);
}

}  // namespace tavo
