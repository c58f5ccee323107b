#pragma once
// An assay run whole: its trials on the threads asked for, then its table and summary. The
// program and the Python module both run their assays through here, so both give the same
// numbers for the same options.

#include <atomic>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "shared/basictypes.h"
#include "simulator/analyze/options.h"

namespace tavo::analyze {

// The limits of the options, whoever gives them. A trial's world starts at cycle 1, and its
// cycle counter must hold the last one.
inline constexpr std::uint64_t largestCycles = largestCycle - 1;
inline constexpr std::uint64_t mostReplicates = 1000000;
inline constexpr unsigned mostJobs = 4096;

// What an assay runs on once its files are read; the options give the rest (their files,
// genome sources and map are not read here).
struct AssayInputs {
  GeneRecord genome{};
  GeneRecord against{};  // compete's B
  std::string map;  // the terrain of a world of the options' size; none for the start-up world's
  std::uint64_t seed = 0;
  unsigned jobs = 1;
  const std::atomic<bool>* stop = nullptr;  // set: the run ends with Stopped at the next cycle
};

struct AssayReport {
  std::string csv;  // the table of replicates, or of mutants
  nlohmann::ordered_json summary;
};

// std::invalid_argument when a world of another size than the classic one is given a terrain
// of another length than its positions.
AssayReport runAssay(const AnalyzeOptions& options, const AssayInputs& inputs);

}  // namespace tavo::analyze
