#pragma once
// A batch run's events: each acts at its moment, the world's through the engine, the run's own
// (a save, the log switched, the end) here; and what its checkpoints keep of them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/batch/runstate.h"
#include "simulator/core/engine.h"
#include "simulator/events/eventsfile.h"

namespace tavo::batch {

std::vector<std::uint8_t> eventsStateOf(const Run& run);
std::optional<std::string> fileReadBy(const EventAction& action);
bool actBetweenCycles(Run& run);
bool actAtCycleEnd(Run& run, const CycleReport& report);

}  // namespace tavo::batch
