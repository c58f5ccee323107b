#pragma once
// The competition assay: two genomes, A and B, mixed over the map from the start, and how A's
// lineage fares against B's. A start from a few founders in an empty world would measure who
// fills empty space first, not competition. Lineages are told apart by founder (each placed
// cell founds a root taxon), never by genome, so a genome can compete against itself.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "shared/basictypes.h"
#include "simulator/analyze/statistics.h"
#include "simulator/analyze/trial.h"

namespace tavo::analyze {

// A side below this many cells before the window ends leaves its replicate's s censored.
inline constexpr int fewestCells = 5;

enum class Survival { unmeasured, measured };

struct CompeteSetup {
  TrialWorld world;
  GeneRecord a{};
  GeneRecord b{};
  double density = 1.0;                      // the share of positions filled at the start
  std::uint64_t window = 25;                 // W
  std::uint64_t cycles = 1000;               // T, at least W
  std::uint64_t every = 0;                   // the time series' step, 0 for none
  Survival survival = Survival::unmeasured;  // whether A's lineage lives at T is asked
};

enum class Fixed { neither, a, b };

// One replicate. Cycle numbers count the cycles run: 0 is the world as it was filled.
struct CompeteReplicate {
  std::uint64_t seed = 0;
  int a0 = 0;
  int b0 = 0;
  int aWindow = 0;  // at W
  int bWindow = 0;
  bool censored = false;
  std::optional<double> s;  // [ln(A_W / B_W) - ln(A_0 / B_0)] / W, unless censored
  // A's share of the two lineages' cells at T, or in the last world before T that held any.
  std::optional<double> share;
  Fixed fixed = Fixed::neither;  // the side left when the other died out, by T
  std::optional<std::uint64_t> fixedAt;
  bool aLives = false;                      // at T, with Survival::measured
  std::vector<std::pair<int, int>> series;  // A's and B's cells at cycles 0, K, 2K, ... up to T
};

CompeteReplicate runCompetition(const CompeteSetup& setup, std::uint64_t seed);

struct CompeteSummary {
  std::size_t replicates = 0;
  std::optional<Mean> s;
  std::size_t censored = 0;
  std::optional<Mean> share;
  std::optional<Proportion> pFix;
  std::size_t unresolved = 0;
  std::optional<Proportion> survival;
};

CompeteSummary summariseCompetition(const std::vector<CompeteReplicate>& replicates);

}  // namespace tavo::analyze
