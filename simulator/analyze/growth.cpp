/*
 * Grows one lineage from its founders, noting each world's cell count as it goes, and pools the
 * replicates into a summary. The count of the founded world is noted as cycle 0, then one count
 * after each cycle, until the last cycle or extinction.
 */
#include "simulator/analyze/growth.h"

#include <algorithm>
#include <cmath>

#include "simulator/core/engine.h"
#include "simulator/core/operations.h"

namespace tavo::analyze {

namespace {

void note(GrowthReplicate& replicate, const GrowthSetup& setup, std::uint64_t cycle, int cells) {
  const int positions = setup.world.size.positions();
  replicate.peak = std::max(replicate.peak, cells);
  // Only the first crossing is kept, so a lineage that shrinks and regrows does not move it. Both
  // thresholds round up: of 3605 positions, a tenth is 361.
  if (!replicate.tenthAt && cells >= tenthOf(positions)) replicate.tenthAt = cycle;
  if (!replicate.halfAt && cells >= halfOf(positions)) replicate.halfAt = cycle;
  if (setup.every != 0 && cycle % setup.every == 0) replicate.series.push_back(cells);
}

}  // namespace

GrowthReplicate runGrowth(const GrowthSetup& setup, std::uint64_t seed) {
  GrowthReplicate replicate;
  replicate.seed = seed;
  World world = trialWorld(setup.world, seed);
  const std::vector<int> positions = shuffledPositions(world);
  // Takes the first founders of the shuffled list, so their number must not exceed the world's
  // positions.
  for (int founder = 0; founder < setup.founders; ++founder)
    placeCell(world, positions[std::size_t(founder)], setup.genome);
  int cells = countIndividuals(world);
  const int founded = cells;
  note(replicate, setup, 0, cells);
  std::uint64_t cycle = 0;
  while (cycle < setup.cycles && cells > 0) {
    endIfStopped(setup.world);
    cells = advanceCycle(world, Census::skip).individuals;
    cycle += 1;
    note(replicate, setup, cycle, cells);
    // Both logarithms are of positive counts, since the loop is entered only with living founders.
    // One founder grown to 8 cells gives ln 8 / 10, about 0.21.
    if (cycle == earlyCycles && cells > 0)
      replicate.logGrowth = (std::log(double(cells)) - std::log(double(founded))) / earlyCycles;
  }
  // A lineage that died out stays so: the rest of its series is empty worlds.
  if (cells == 0) {
    replicate.diedAt = cycle;
    for (cycle += 1; cycle <= setup.cycles; ++cycle) {
      if (setup.every != 0 && cycle % setup.every == 0) replicate.series.push_back(0);
    }
  }
  replicate.lives = cells > 0;
  replicate.cells = cells;
  return replicate;
}

GrowthSummary summariseGrowth(const std::vector<GrowthReplicate>& replicates) {
  GrowthSummary summary;
  summary.replicates = replicates.size();
  std::size_t living = 0;
  std::vector<std::optional<double>> tenths;
  std::vector<std::optional<double>> halves;
  std::vector<double> growths;
  for (const GrowthReplicate& each : replicates) {
    living += each.lives ? 1 : 0;
    // A replicate that never reached the mark goes in as a missing value rather than being
    // dropped, so the median still counts it as later than the others.
    tenths.push_back(each.tenthAt ? std::optional(double(*each.tenthAt)) : std::nullopt);
    halves.push_back(each.halfAt ? std::optional(double(*each.halfAt)) : std::nullopt);
    if (each.logGrowth) growths.push_back(*each.logGrowth);
  }
  summary.survival = wilson(living, replicates.size());
  summary.medianTenth = medianOf(tenths);
  summary.medianHalf = medianOf(halves);
  // Covers only the replicates alive at cycle 10, whose number is reported beside it.
  summary.logGrowth = meanWithInterval(growths);
  summary.logGrowthReplicates = growths.size();
  return summary;
}

}  // namespace tavo::analyze
