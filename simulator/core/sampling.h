#pragma once

// Which cycles a run samples (its log, CSV, diversity and abundance rows, snapshots, the Python
// module's records) when it samples every `every` cycles: the record of the end of cycle c
// carries c + 1, so the first record, numbered 1, is sampled, then every `every`-th after it.
// Sampling on the number a record carries keeps a resumed run in step with the run it continues.

#include <cstdint>

namespace tavo {

constexpr bool cycleIsSampled(std::uint64_t recordNumber, std::uint64_t every) {
  return every > 0 && recordNumber > 0 && (recordNumber - 1) % every == 0;
}

}  // namespace tavo
