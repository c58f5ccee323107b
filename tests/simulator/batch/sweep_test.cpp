// The sweep in examples/sweep as a user runs it: GNU parallel spreading replicates of
// `tavo batch`, then one CSV table of every record with the run's seed, rate and map.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

CommandResult sweep(const TempFolder& folder, const std::string& out) {
  const std::string script = std::string(TAVO_SOURCE_DIR) + "/examples/sweep/sweep.sh";
  return runCommand("cd " + shellQuoted(folder.path().string()) + " && TAVO=" + TAVO_BIN_DIR +
                    "/tavo TAVOSTAT=" + TAVO_BIN_DIR + "/tavostat " + script +
                    " -r 2 -m '10 40' -c 300 -o " + out + " 2>&1");
}

TEST(Sweep, ReplicatesRunInParallelAndMergeIntoOneTable) {
  TempFolder folder;
  const CommandResult first = sweep(folder, "a");
  ASSERT_EQ(first.status, 0) << first.output;
  const CommandResult second = sweep(folder, "b");
  ASSERT_EQ(second.status, 0) << second.output;

  const std::string log = "seed-1_mutation-10_map-variert.log";
  EXPECT_EQ(folder.read("a/logs/" + log), folder.read("b/logs/" + log))
      << "the same seed, the same run";
  EXPECT_NE(folder.read("a/logs/" + log), folder.read("a/logs/seed-2_mutation-10_map-variert.log"))
      << "another seed, another run";
  EXPECT_EQ(folder.read("a/sweep.csv"), folder.read("b/sweep.csv"));

  std::istringstream table(folder.read("a/sweep.csv"));
  std::string line;
  std::getline(table, line);
  EXPECT_EQ(line,
            "seed,mutation,map,cycle,individuals,mutation_frequency,terrain0,terrain1,terrain2,"
            "terrain3,terrain4,terrain5,terrain6,terrain7,species");
  int rows = 0;
  bool sawSecondSeedAtRate40 = false;
  while (std::getline(table, line)) {
    ++rows;
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 14) << line;
    if (line.rfind("2,40,variert,", 0) == 0) sawSecondSeedAtRate40 = true;
  }
  EXPECT_EQ(rows, 4 * 300) << "every record of the four runs";
  EXPECT_TRUE(sawSecondSeedAtRate40);
}

}  // namespace
}  // namespace tavo::testing
