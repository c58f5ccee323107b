#pragma once
// A batch run's checkpoints: what it has written reaches its files, and its world is saved.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/batch/runstate.h"

namespace tavo::batch {

void saveWorld(const World& world, const std::string& path,
               const std::vector<std::uint8_t>& events = {});
std::optional<OutputFailure> flushOutputs(Run& run);
std::optional<OutputFailure> checkpoint(Run& run);

}  // namespace tavo::batch
