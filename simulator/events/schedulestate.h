#pragma once
// What a save of a run that acts on an events file keeps of its events, so that
// `--load SAVE --events FILE --append` goes on as the unbroken run would: which events have
// acted, as of the moment of the save (a save an event writes holds the events of its moment
// before it as acted and those after it as to come), and the log that was on. The bytes go into
// the status file after its lineage (simulator/core/statusimage.h).
//
//   bytes  content (64-bit words little-endian)
//   8      the cycle number the first of the runs began at (`begin`)
//   8      the first cycle-number event, in file order, that has not acted
//   8      W, the number of `when` events, then W bytes: 1 for one that has acted, 2 for one
//          whose condition held at the last cycle's end and that has not acted yet, else 0
//   8      L, the length of the name of the log that is on (0: none), then its L bytes
//   8      the moment (the counter) whose timed events were being worked through, 2^64 - 1
//          when a cycle had just ended
//   8      the line of the last of them that had acted (0: none yet)
//   1      1 when an event has switched the log since the first run began, else 0
//
// Saves written before the last three fields were kept hold all of their moment as acted.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simulator/events/eventschedule.h"

namespace tavo {

struct RunEventsState {
  ScheduleState schedule;
  std::optional<std::string> log;
  // An event switched the log: the log above is on, whatever the command line names.
  bool logSwitched = false;
  bool operator==(const RunEventsState&) const = default;
};

std::vector<std::uint8_t> encodeRunEvents(const RunEventsState& state);
// Nothing when the bytes are not such a state.
std::optional<RunEventsState> decodeRunEvents(std::span<const std::uint8_t> bytes);

}  // namespace tavo
