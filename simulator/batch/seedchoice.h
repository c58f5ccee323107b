#pragma once
// Which generator a batch run draws from, and what its summary says of the seed.

#include <cstdint>
#include <optional>
#include <string>

#include "simulator/batch/startworld.h"
#include "simulator/commandline.h"

namespace tavo::batch {

struct SeedChoice {
  std::string shown;                  // what the summary says of the seed
  std::optional<std::uint64_t> seed;  // none when a checkpoint's draws go on
};

SeedChoice chooseGenerator(const BatchOptions& options, const LoadedGenerator& loaded);

}  // namespace tavo::batch
