#pragma once
// When the events of a file act. Between cycles the counter holds the number of the cycle that
// starts next (0 before a new world's first cycle), and the events due at that moment act one
// by one in file order: the cycle-number events in the order they stand, each when the counter
// equals its stamp, and the repeating ones whenever the counter falls on them. An action may
// move the counter (a load), and the events after it then wait for the new numbering; a
// cycle-number event whose moment has passed never acts. At the end of every cycle the `when`
// events whose condition holds act first, each once in a run.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "simulator/events/eventsfile.h"

namespace tavo {

// What a checkpoint keeps of a schedule, so that a resumed run acts as the unbroken one would.
struct ScheduleState {
  std::uint64_t begin = 0;      // the counter when the first of the runs started
  std::size_t nextStamped = 0;  // the first cycle-number event that has not acted
  std::vector<bool> fired;      // for each `when` event in file order: it has acted
  bool operator==(const ScheduleState&) const = default;
};

struct CycleCounts {
  std::uint64_t individuals = 0;
  std::uint64_t species = 0;
};

class EventSchedule {
 public:
  // `begin` is the counter when the run starts, `end` the counter it ends at.
  EventSchedule(std::vector<Event> events, std::uint64_t begin, std::uint64_t end);

  // The next event due at the moment the counter shows `cycle`, or nullptr when every event of
  // that moment has acted. The event counts as acted once it is returned.
  const Event* nextDue(std::uint64_t cycle);
  // The `when` events whose condition holds at this cycle's end and that have not acted yet, in
  // file order; they count as acted.
  std::vector<const Event*> conditionsMet(const CycleCounts& counts);

  // Whether some event needs the species count at every cycle's end.
  bool needsSpecies() const;

  ScheduleState state() const;
  // Goes on from a checkpoint taken at the moment `cycle`, after that moment's events acted;
  // `begin` stays the one of the run that was broken off.
  void restore(const ScheduleState& state, std::uint64_t cycle);

 private:
  bool repeatsAt(const Repeating& repeating, std::uint64_t cycle) const;

  std::vector<Event> events_;
  std::vector<std::size_t> stamped_;     // indexes of the cycle-number events, in file order
  std::vector<std::size_t> repeating_;   // of the repeating ones
  std::vector<std::size_t> conditions_;  // of the `when` ones
  std::vector<bool> fired_;
  std::size_t nextStamped_ = 0;
  std::uint64_t begin_ = 0;
  std::uint64_t end_ = 0;
  // The moment being worked through and the file line of its last event.
  std::uint64_t momentCycle_ = 0;
  int momentLine_ = 0;
};

}  // namespace tavo
