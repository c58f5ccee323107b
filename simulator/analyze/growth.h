#pragma once
// The growth assay: copies of one genome on random positions of an otherwise empty world, and
// how their lineage fares. All cells of the world descend from the founders, so the lineage's
// cells are the world's.

#include <cstdint>
#include <optional>
#include <vector>

#include "shared/basictypes.h"
#include "simulator/analyze/statistics.h"
#include "simulator/analyze/trial.h"

namespace tavo::analyze {

struct GrowthSetup {
  TrialWorld world;
  GeneRecord genome{};
  int founders = 1;
  std::uint64_t cycles = 1000;  // T
  std::uint64_t every = 0;      // the time series' step, 0 for none
};

// The cells a lineage must hold to hold a tenth and a half of a world's `positions`.
constexpr int tenthOf(int positions) { return (positions + 9) / 10; }
constexpr int halfOf(int positions) { return (positions + 1) / 2; }
// The first cycles, over which the mean log growth is taken.
inline constexpr std::uint64_t earlyCycles = 10;

// One replicate. Cycle numbers count the cycles run: 0 is the world the founders were placed in.
struct GrowthReplicate {
  std::uint64_t seed = 0;
  bool lives = false;  // at T
  std::optional<std::uint64_t> diedAt;
  int peak = 0;
  int cells = 0;  // at T
  std::optional<std::uint64_t> tenthAt;
  std::optional<std::uint64_t> halfAt;
  std::optional<double> logGrowth;  // (ln N(10) - ln N(0)) / 10, while it lives at cycle 10
  std::vector<int> series;          // the cells at cycles 0, K, 2K, ... up to T
};

GrowthReplicate runGrowth(const GrowthSetup& setup, std::uint64_t seed);

struct GrowthSummary {
  std::size_t replicates = 0;
  std::optional<Proportion> survival;
  std::optional<double> medianTenth;
  std::optional<double> medianHalf;
  std::optional<Mean> logGrowth;
  std::size_t logGrowthReplicates = 0;
};

GrowthSummary summariseGrowth(const std::vector<GrowthReplicate>& replicates);

}  // namespace tavo::analyze
