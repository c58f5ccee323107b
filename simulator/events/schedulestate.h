#pragma once
// What a checkpoint keeps of a run's events, so that `--load CHECKPOINT --events FILE --append`
// goes on as the unbroken run would: which events have acted, and the log that was on. The
// bytes go into the checkpoint after its lineage (simulator/core/statusimage.h).
//
//   bytes  content (64-bit words little-endian)
//   8      the cycle number the first of the runs began at (`begin`)
//   8      the first cycle-number event, in file order, that has not acted
//   8      W, the number of `when` events, then W bytes: 1 for one that has acted, else 0
//   8      L, the length of the name of the log that is on (0: none), then its L bytes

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
  bool operator==(const RunEventsState&) const = default;
};

std::vector<std::uint8_t> encodeRunEvents(const RunEventsState& state);
// Nothing when the bytes are not such a state.
std::optional<RunEventsState> decodeRunEvents(std::span<const std::uint8_t> bytes);

}  // namespace tavo
