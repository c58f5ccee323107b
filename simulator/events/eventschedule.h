#pragma once
// When the events of a file act. Between cycles the counter holds the number of the cycle that
// starts next (0 before a new world's first cycle), and the events due at that moment act one
// by one in file order: the cycle-number events in the order they stand, each when the counter
// equals its stamp, and the repeating ones whenever the counter falls on them. An action may
// move the counter (a load), and the events after it then wait for the new numbering; a
// cycle-number event whose moment has passed never acts. At the end of every cycle the `when`
// events whose condition holds act first, each once in a run.
//
// Finding what is due costs what acts (and a logarithm of the file's size), not the file: the
// repeating events wait in a queue ordered by their next moment, the conditions in lists
// ordered by their thresholds. Only a load that moves the counter back makes the queue anew.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulator/events/eventsfile.h"

namespace tavo {

// What a save keeps of a schedule, so that a run resumed from it acts as the unbroken one would.
struct ScheduleState {
  // No moment is being worked through: a cycle has just ended.
  static constexpr std::uint64_t noMoment = std::numeric_limits<std::uint64_t>::max();
  // Whatever moment the counter of the saved world shows (the form of older saves, which were
  // written once that moment's events had all acted).
  static constexpr std::uint64_t savedMoment = noMoment - 1;
  static constexpr int everyLine = std::numeric_limits<int>::max();

  std::uint64_t begin = 0;      // the counter when the first of the runs started
  std::size_t nextStamped = 0;  // the first cycle-number event that has not acted
  std::vector<bool> fired;      // for each `when` event in file order: it has acted
  // For each `when` event: its condition held at the last cycle's end and it has not acted yet.
  std::vector<bool> due;
  // The moment whose timed events were being worked through, and the line up to which they have
  // been: a save written by an event holds the events of its moment before it as acted, and
  // those after it as still to come.
  std::uint64_t momentCycle = savedMoment;
  int momentLine = everyLine;
  bool operator==(const ScheduleState&) const = default;
};

struct CycleCounts {
  std::uint64_t individuals = 0;
  std::uint64_t species = 0;
  std::uint64_t roots = 0;  // with a lineage: its trees that hold a living cell
  std::uint64_t taxa = 0;   // and its living taxa
  std::uint64_t cycle = 0;  // the cycle number after the cycle (the log's)
};

// The counter came back to a moment whose events have acted with no cycle run since, so the
// events would act for ever without one: `line` is the event after which it happened.
class EventsLoop : public std::runtime_error {
 public:
  EventsLoop(std::uint64_t cycle, int line)
      : std::runtime_error("the counter is set back to cycle " + std::to_string(cycle) +
                           ", whose events have acted, with no cycle run since; the events "
                           "would go round for ever"),
        cycle_(cycle),
        line_(line) {}
  std::uint64_t cycle() const { return cycle_; }
  int line() const { return line_; }

 private:
  std::uint64_t cycle_;
  int line_;
};

// The last moment up to the counter `end` at which an event of that time can act, if any;
// `begin` stands for `begin`, and `end` for `end` and for a `when`.
std::optional<std::uint64_t> latestMoment(const EventTime& time, std::uint64_t begin,
                                          std::uint64_t end);

class EventSchedule {
 public:
  // `begin` is the counter when the run starts, `end` the counter it ends at.
  EventSchedule(std::vector<Event> events, std::uint64_t begin, std::uint64_t end);

  // The next event due at the moment the counter shows `cycle`, or nullptr when every event of
  // that moment has acted: first the `when` events whose condition held at the last cycle's
  // end, then the moment's timed ones. The event counts as acted once it is returned. Throws
  // EventsLoop when the counter shows a moment already worked through since the last cycle.
  const Event* nextDue(std::uint64_t cycle);
  // A cycle ended: the `when` events whose condition holds and that have not acted yet become
  // due, in file order, and whatever the counter shows next is a new moment.
  void cycleEnded(const CycleCounts& counts);
  // The counter was set by hand (the console's H): the moments seen since the last cycle no
  // longer make a loop.
  void counterSetByHand();

  // Whether some event needs the species count at every cycle's end.
  bool needsSpecies() const { return needsSpecies_; }

  ScheduleState state() const;
  // Goes on from a save of the world at the moment `cycle`; `begin` stays the one of the run
  // that was broken off.
  void restore(const ScheduleState& state, std::uint64_t cycle);

 private:
  struct Upcoming {
    std::uint64_t moment = 0;
    std::size_t index = 0;  // into events_
  };
  struct Threshold {
    std::uint64_t value = 0;
    std::size_t condition = 0;  // into conditions_
  };

  void enterMoment(std::uint64_t cycle);
  void placeUpcoming(std::uint64_t cycle);
  void pushUpcoming(std::size_t index, std::uint64_t from);
  void sortConditions();
  std::size_t groupOf(std::size_t condition) const;

  std::vector<Event> events_;
  std::vector<std::size_t> stamped_;     // indexes of the cycle-number events, in file order
  std::vector<std::size_t> repeating_;   // of the repeating ones
  std::vector<std::size_t> conditions_;  // of the `when` ones
  std::size_t nextStamped_ = 0;
  std::uint64_t begin_ = 0;
  std::uint64_t end_ = 0;
  bool needsSpecies_ = false;

  // The repeating events by their next moment at or after upcomingFrom_ (a heap, soonest first).
  std::vector<Upcoming> upcoming_;
  std::uint64_t upcomingFrom_ = ScheduleState::noMoment;

  // The conditions not yet met, one list for each of the four measures and two comparisons,
  // ordered so that the ones that hold at a count stand at the back.
  std::vector<Threshold> waiting_[8];
  std::vector<bool> fired_;
  std::vector<std::size_t> due_;  // conditions met at the last cycle's end, in file order
  std::size_t nextDueCondition_ = 0;

  // The moment being worked through and the file line of its last event; the moments worked
  // through since the last cycle; the line of the event returned last.
  std::uint64_t momentCycle_ = ScheduleState::noMoment;
  int momentLine_ = 0;
  std::vector<std::uint64_t> visited_;
  int lastLine_ = 0;
};

}  // namespace tavo
