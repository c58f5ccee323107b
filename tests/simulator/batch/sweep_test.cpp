// The sweep in examples/sweep as a user runs it: GNU parallel spreading replicates of
// `tavo batch`, then one CSV table of every record with the run's seed, rate and map; and the
// Slurm form, submitted from a fresh copy of the sources to a stand-in for sbatch.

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

TEST(Sweep, HelpShowsTheUsageAlone) {
  const CommandResult help =
      runCommand(std::string(TAVO_SOURCE_DIR) + "/examples/sweep/sweep.sh -h 2>&1");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("Replicates and parameter sweeps of `tavo batch`", 0), 0u)
      << help.output;
  EXPECT_EQ(help.output.find("set -"), std::string::npos) << help.output;
  const std::string lastLine =
      "must see this folder under the same path (a shared file system) "
      "and have tavo installed.\n";
  ASSERT_GE(help.output.size(), lastLine.size());
  EXPECT_EQ(help.output.substr(help.output.size() - lastLine.size()), lastLine) << help.output;
}

// Does what Slurm does with a job array, for the tasks in STUB_TASKS one after the other: the
// task runs a copy of the script kept elsewhere, in the folder it was submitted from, with the
// submitter's environment but a PATH without tavo; its output file (the last --output given,
// on the command line or in the script) is opened before it starts, and a task whose file
// cannot be opened never runs. What became of each task goes to STUB_LOG.
constexpr const char* stubSbatch = R"(#!/usr/bin/env bash
output=slurm-%A_%a.out
while read -r line; do output=${line#*=}; done < <(grep '^#SBATCH --output=' "${!#}")
for option in "$@"; do [[ $option == --output=* ]] && output=${option#--output=}; done
spool=$(mktemp -d)
cp "${!#}" "$spool/slurm_script"
echo "Submitted batch job 77"
for task in $STUB_TASKS; do
  file=${output//%A/77}
  file=${file//%a/$task}
  if ! { : >"$file"; } 2>/dev/null; then echo "task $task: no output file $file" >>"$STUB_LOG"; continue; fi
  SLURM_ARRAY_JOB_ID=77 SLURM_ARRAY_TASK_ID=$task SLURM_SUBMIT_DIR=$PWD PATH=/usr/bin:/bin \
    bash "$spool/slurm_script" >"$file" 2>&1
  echo "task $task: status $?" >>"$STUB_LOG"
done
rm -r "$spool"
)";

TEST(Sweep, SlurmArrayRunsFromAFreshCopyOfTheSources) {
  const struct {
    const char* how;
    const char* command;
    const char* outputFolder;
  } cases[] = {
      {"run as a command", "examples/sweep/sweep.slurm", "sweep-out/"},
      {"given to sbatch", "sbatch examples/sweep/sweep.slurm", ""},
  };
  for (const auto& testCase : cases) {
    TempFolder folder;
    // The sources as cloned, with the programs where `make test` builds them.
    const std::string copy = folder.file("tavo");
    fs::create_directories(copy + "/build");
    fs::copy(std::string(TAVO_SOURCE_DIR) + "/examples", copy + "/examples",
             fs::copy_options::recursive);
    fs::create_directory_symlink(TAVO_BIN_DIR, copy + "/build/bin");
    fs::create_directory(folder / "slurm");
    folder.make("slurm/sbatch", stubSbatch);
    fs::permissions(folder / "slurm/sbatch", fs::perms::owner_all);

    const CommandResult submitted = runCommand(
        "cd " + shellQuoted(copy) + " && PATH=" + shellQuoted(folder.file("slurm")) +
        ":/usr/bin:/bin STUB_TASKS='0 23' STUB_LOG=" + shellQuoted(folder.file("tasks")) + " " +
        testCase.command + " 2>&1");
    ASSERT_EQ(submitted.status, 0) << testCase.how << ": " << submitted.output;
    EXPECT_EQ(submitted.output, "Submitted batch job 77\n") << testCase.how;
    EXPECT_EQ(folder.read("tasks"), "task 0: status 0\ntask 23: status 0\n") << testCase.how;
    // Each task's summary line in its output file.
    for (const auto& [task, seed] : {std::pair{"0", "seed=1\n"}, std::pair{"23", "seed=4\n"}}) {
      const std::string output =
          folder.read(std::string("tavo/") + testCase.outputFolder + "slurm-77_" + task + ".out");
      EXPECT_EQ(output.rfind("cycles=1000 ", 0), 0u) << testCase.how << ": " << output;
      EXPECT_TRUE(output.ends_with(seed)) << testCase.how << ": " << output;
    }
    for (const char* log :
         {"seed-1_mutation-5_map-variert.log", "seed-4_mutation-20_map-liten.log"}) {
      const std::string records = folder.read("tavo/sweep-out/logs/" + std::string(log));
      EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 12 * 1000)
          << testCase.how << ": " << log;
    }
  }
}

}  // namespace
}  // namespace tavo::testing
