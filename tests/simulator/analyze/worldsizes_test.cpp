// The assays in worlds of other sizes than the classic one: every position, threshold and count
// of a trial comes from its world's size.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulator/analyze/assays.h"
#include "simulator/analyze/compete.h"
#include "simulator/analyze/growth.h"
#include "simulator/analyze/tables.h"
#include "simulator/analyze/trial.h"
#include "tests/support/testseed.h"

namespace tavo::analyze {
namespace {

// examples/gress.cel: lives on terrains "1" and "2".
GeneRecord gress() { return {0, 2, 2, 0, 0, 0, 0, 0, 1, 40, 3, 2, 15, 5, 8, 15, 15, 15, 15, 15}; }

// A single position, one row, one column, a small odd world and one larger than the classic one.
const std::vector<WorldSize> sizes = {{1, 1}, {1, 40}, {40, 1}, {5, 9}, {60, 60}};

// Rows come first, so {5, 9} gives "5x9".
std::string nameOf(WorldSize size) {
  return std::to_string(size.rows) + "x" + std::to_string(size.columns);
}

// Positions are numbered from 1, so a 5x9 world must give 1 to 45. Comparing the sorted list with
// the full sequence finds a repeated, missing or out-of-range position, and a wrong length, in one
// step.
TEST(SizedTrials, ShuffledPositionsHoldEachPositionOfTheSizeOnce) {
  for (const WorldSize size : sizes) {
    TrialWorld setup;
    setup.size = size;
    World world = trialWorld(setup, 11);
    EXPECT_EQ(world.size, size);
    std::vector<int> positions = shuffledPositions(world);
    std::sort(positions.begin(), positions.end());
    std::vector<int> every(std::size_t(size.positions()));
    std::iota(every.begin(), every.end(), 1);
    EXPECT_EQ(positions, every) << nameOf(size);
  }
}

// Each size starts once with a single founder and once full, the two ends of the range. In the 1x1
// world both are the same start.
TEST(SizedTrials, GrowthCountsATenthAndAHalfOfTheWorldsPositions) {
  const std::uint64_t seed = testing::testSeed(40);
  for (const WorldSize size : sizes) {
    for (const int founders : {1, size.positions()}) {
      GrowthSetup setup;
      setup.world.size = size;
      setup.genome = gress();
      setup.founders = founders;
      setup.cycles = 4;
      setup.every = 1;
      const GrowthReplicate replicate = runGrowth(setup, trialSeed(seed, 0, 0));
      const std::string name = nameOf(size) + " with " + std::to_string(founders) + " founders";
      // Four cycles sampled at each one give five entries, as the start counts too.
      ASSERT_EQ(replicate.series.size(), 5u) << name;
      EXPECT_EQ(replicate.series[0], founders) << name;
      // An unset optional never equals 0u, so the left side is true only when the threshold was
      // already met at the start. The founders alone must decide that.
      EXPECT_EQ(replicate.tenthAt == 0u, founders >= tenthOf(size.positions())) << name;
      EXPECT_EQ(replicate.halfAt == 0u, founders >= halfOf(size.positions())) << name;
      EXPECT_LE(replicate.peak, size.positions()) << name;
    }
  }
}

// Only the sum of a0 and b0 is checked, because a single position can hold just one of the two
// lineages. The window and the cycles are cut to 2 and 4 to keep the larger worlds quick.
TEST(SizedTrials, ACompetitionAtFullDensityFillsEveryPosition) {
  const std::uint64_t seed = testing::testSeed(41);
  for (const WorldSize size : sizes) {
    CompeteSetup setup;
    setup.world.size = size;
    setup.a = gress();
    setup.b = gress();
    setup.window = 2;
    setup.cycles = 4;
    setup.every = 1;
    const CompeteReplicate replicate = runCompetition(setup, trialSeed(seed, 0, 0));
    EXPECT_EQ(replicate.a0 + replicate.b0, size.positions()) << nameOf(size);
    for (const auto& [a, b] : replicate.series) EXPECT_LE(a + b, size.positions()) << nameOf(size);
  }
}

// The fields of a table's first row.
std::vector<std::string> firstRow(const std::string& csv) {
  // Starts after the first line break, which skips the header.
  std::stringstream row(csv.substr(csv.find('\n') + 1));
  std::vector<std::string> fields;
  // Splitting is on commas only, so the row's last field comes out joined to the line break and
  // ends the loop. The result therefore lacks the last column.
  for (std::string field; std::getline(row, field, ',') && field.find('\n') == std::string::npos;)
    fields.push_back(field);
  return fields;
}

// A world of more positions than 16 bits count, full: its counts and its table say them whole.
TEST(SizedTrials, CountsPassSixteenBits) {
  // 182 * 182 = 33124, just above 32767, the largest count a signed 16-bit number holds. The
  // founders fill the world, so the peak is known before the single cycle runs.
  AnalyzeOptions options;
  options.size = {182, 182};
  options.cycles = 1;
  options.replicates = 1;
  options.founders = options.size.positions();
  AssayInputs inputs;
  inputs.genome = gress();
  inputs.seed = testing::testSeed(42);
  const AssayReport growth = runAssay(options, inputs);
  EXPECT_EQ(growth.summary["size"], "182x182");
  const std::vector<std::string> grown = firstRow(growth.csv);  // ..., lives, died, peak, ...
  ASSERT_GE(grown.size(), 5u) << growth.csv;
  EXPECT_EQ(grown[4], "33124") << growth.csv;
}

// The map must have one character for each position. One of the classic size is refused for a 5x9
// world, while one of 45 characters is accepted and its terrain is really used, as the survival of
// 0 shows.
TEST(SizedTrials, ATerrainMustHoldTheWorldsPositions) {
  AnalyzeOptions options;
  options.size = {5, 9};
  options.cycles = 20;
  options.replicates = 4;
  options.founders = 10;
  AssayInputs inputs;
  inputs.genome = gress();
  inputs.seed = testing::testSeed(43);
  inputs.map = std::string(classicPositions, '1');
  EXPECT_THROW(runAssay(options, inputs), std::invalid_argument);
  inputs.map = std::string(std::size_t(options.size.positions()), '5');
  const AssayReport report = runAssay(options, inputs);
  EXPECT_EQ(report.summary["survival"], 0.0) << "gress cannot live on terrain 5";
}

}  // namespace
}  // namespace tavo::analyze
