// The sweep in examples/sweep as a user runs it: GNU parallel spreading replicates of
// `tavo batch`, then one CSV table of every record with the run's seed, rate and map; and the
// Slurm form, submitted from a fresh copy of the sources to a stand-in for sbatch.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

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
  const std::string summaries = folder.read("a/summaries.txt");
  EXPECT_EQ(summaries.rfind("seed=1 mutation=10 map=variert cycles=300 ", 0), 0u) << summaries;
  EXPECT_EQ(std::count(summaries.begin(), summaries.end(), '\n'), 4) << summaries;
  EXPECT_TRUE(folder.exists("a/manifests/seed-2_mutation-40_map-variert.json"));
}

// Options after -- reach every run, and -p places the cell.
TEST(Sweep, PassesOptionsToEveryRunAndPlacesTheCellWhereAsked) {
  TempFolder folder;
  const std::string script = std::string(TAVO_SOURCE_DIR) + "/examples/sweep/sweep.sh";
  const CommandResult result =
      runCommand("cd " + shellQuoted(folder.path().string()) + " && TAVO=" + TAVO_BIN_DIR +
                 "/tavo TAVOSTAT=" + TAVO_BIN_DIR + "/tavostat " + script +
                 " -r 1 -c 50 -p 3,7 -o a -- --log-every 10 2>&1");
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string log = folder.read("a/logs/seed-1_mutation-10_map-variert.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 12 * 5) << "cycles 11, 21, 31, 41 and 51";
  EXPECT_NE(folder.read("a/manifests/seed-1_mutation-10_map-variert.json").find("\"3,7="),
            std::string::npos);
}

TEST(Sweep, EveryRunOfAWatchedSweepWatchesIntoAFolderOfItsOwn) {
  TempFolder folder;
  const std::string script = std::string(TAVO_SOURCE_DIR) + "/examples/sweep/sweep.sh";
  const CommandResult result =
      runCommand("cd " + shellQuoted(folder.path().string()) + " && TAVO=" + TAVO_BIN_DIR +
                 "/tavo TAVOSTAT=" + TAVO_BIN_DIR + "/tavostat " + script +
                 " -r 2 -m '10 40' -c 50 -o a -w seen 2>&1");
  ASSERT_EQ(result.status, 0) << result.output;
  for (const char* name : {"seed-1_mutation-10_map-variert", "seed-2_mutation-10_map-variert",
                           "seed-1_mutation-40_map-variert", "seed-2_mutation-40_map-variert"}) {
    const std::string state = folder.read(std::string("seen/") + name + "/state.json");
    EXPECT_NE(state.find("\"cycle\":51,"), std::string::npos) << name << ": " << state;
    EXPECT_NE(state.find("\"finished\":true"), std::string::npos) << name << ": " << state;
  }
}

// A sweep killed while it runs, started again into its folder: the runs that finished are kept,
// the one that was broken off goes on from its checkpoint, and the table is the unbroken one.
TEST(Sweep, ASweepBrokenOffGoesOnWhereItStood) {
  TempFolder folder;
  const std::string sweep = "cd " + shellQuoted(folder.path().string()) +
                            " && TAVO=" + TAVO_BIN_DIR + "/tavo TAVOSTAT=" + TAVO_BIN_DIR +
                            "/tavostat " + TAVO_SOURCE_DIR +
                            "/examples/sweep/sweep.sh -r 2 -c 30000 -i 2000 -j 1";
  ASSERT_EQ(runCommand(sweep + " -o whole >/dev/null 2>&1").status, 0);

  // A session of its own, since GNU parallel gives each run a process group of its own.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::execl("/bin/bash", "bash", "-c", (sweep + " -o broken >/dev/null 2>&1").c_str(), nullptr);
    ::_exit(127);
  }
  const std::string second = "broken/checkpoints/seed-2_mutation-10_map-variert.sav";
  const auto deadline = std::chrono::steady_clock::now() + usualDeadline;
  while (!folder.exists(second) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const std::string session = std::to_string(child);
  runCommand("pkill -KILL -s " + session);
  ::waitpid(child, nullptr, 0);
  while (runCommand("pgrep -s " + session + " >/dev/null").status == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(folder.exists(second)) << "the second run should have begun";
  ASSERT_FALSE(folder.exists("broken/summaries/seed-2_mutation-10_map-variert.txt"));
  const std::string firstSummary =
      folder.read("broken/summaries/seed-1_mutation-10_map-variert.txt");

  ASSERT_EQ(runCommand(sweep + " -o broken >/dev/null 2>&1").status, 0);
  EXPECT_EQ(folder.read("broken/sweep.csv"), folder.read("whole/sweep.csv"));
  EXPECT_EQ(folder.read("broken/summaries/seed-1_mutation-10_map-variert.txt"), firstSummary)
      << "a finished run is not run again";
}

// sweep.sh with the given words in the folder, with the programs of this build.
CommandResult sweepWith(const TempFolder& folder, const std::string& arguments) {
  return runCommand("cd " + shellQuoted(folder.path().string()) + " && TAVO=" + TAVO_BIN_DIR +
                    "/tavo TAVOSTAT=" + TAVO_BIN_DIR + "/tavostat " + TAVO_SOURCE_DIR +
                    "/examples/sweep/sweep.sh " + arguments + " 2>&1");
}

// Three founders, each run's lineage kept (-l), and a CSV file of each run's own, named after
// its seed and number.
std::string lineageSweep(const TempFolder& folder, int cycles, const std::string& out) {
  const std::string examples = std::string(TAVO_SOURCE_DIR) + "/examples/";
  return "-r 2 -m '10 40' -c " + std::to_string(cycles) + " -l 5 -o " + out + " -- --cell " +
         shellQuoted("17,15=" + examples + "gress.cel") + " --cell " +
         shellQuoted("5,46=" + examples + "seiglivet.cel") + " --log-every 2 --csv " +
         shellQuoted(folder.file(out + "-csv-{seed}-{run}.csv"));
}

TEST(Sweep, GathersEveryRunsLineageIntoTablesThatPandasReads) {
  if (runCommand("/usr/bin/python3 -c 'import pandas' 2>/dev/null").status != 0)
    GTEST_SKIP() << "needs python3-pandas";
  TempFolder folder;
  const CommandResult done = sweepWith(folder, lineageSweep(folder, 300, "a"));
  ASSERT_EQ(done.status, 0) << done.output;
  // The merged tables against every run's own files and summary line, read with pandas.
  const CommandResult checked =
      runCommand("/usr/bin/python3 " + std::string(TAVO_SOURCE_DIR) +
                 "/tests/support/sweeplineages.py " + shellQuoted(folder.file("a")) + " 2>&1");
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_EQ(checked.output.rfind("4 runs, ", 0), 0u) << checked.output;
  // The seed counts fastest: runs 1 and 2 are seeds 1 and 2 at rate 10, 3 and 4 at rate 40.
  for (const auto& [run, name] :
       {std::pair{"1", "seed-1_mutation-10"}, std::pair{"2", "seed-2_mutation-10"},
        std::pair{"3", "seed-1_mutation-40"}, std::pair{"4", "seed-2_mutation-40"}}) {
    const std::string summary =
        folder.read("a/summaries/" + std::string(name) + "_map-variert.txt");
    EXPECT_NE(summary.find(std::string(" run=") + run + " winner="), std::string::npos) << summary;
    const std::string seed = std::string(name).substr(5, 1);
    EXPECT_TRUE(folder.exists("a-csv-" + seed + "-" + run + ".csv")) << run;
  }
}

// A sweep of 150 cycles, carried on to 300 from its checkpoints, leaves every lineage file and
// table of the sweep that ran 300 at once.
TEST(Sweep, ALineageSweepThatGoesOnFromItsCheckpointsLeavesTheUnbrokenFiles) {
  TempFolder folder;
  ASSERT_EQ(sweepWith(folder, lineageSweep(folder, 300, "whole")).status, 0);
  ASSERT_EQ(sweepWith(folder, lineageSweep(folder, 150, "parts")).status, 0);
  fs::remove_all(folder / "parts/summaries");
  fs::remove(folder / "parts/joblog");
  const CommandResult done = sweepWith(folder, lineageSweep(folder, 300, "parts"));
  ASSERT_EQ(done.status, 0) << done.output;
  // The summaries but for the cycles run last and the time they took.
  const std::regex timing(" cycles=[^ ]+ seconds=[^ ]+ rate=[^ ]+");
  EXPECT_EQ(std::regex_replace(folder.read("parts/summaries.txt"), timing, ""),
            std::regex_replace(folder.read("whole/summaries.txt"), timing, ""));
  for (const char* table : {"sweep.csv", "diversity.csv", "abundance.csv"})
    EXPECT_EQ(folder.read(std::string("parts/") + table),
              folder.read(std::string("whole/") + table))
        << table;
  const std::string run = "seed-2_mutation-40_map-variert_run-4";
  for (const std::string& file :
       {"phylogeny/" + run + ".csv", "newick/" + run + ".nwk", "population/" + run + ".csv"})
    EXPECT_EQ(folder.read("parts/" + file), folder.read("whole/" + file)) << file;
}

// A file named after -- that every run would write alike, or an option the sweep gives every
// run itself, is refused before any run.
TEST(Sweep, ANameEveryRunWouldShareIsRefused) {
  const struct {
    const char* words;
    const char* said;
  } cases[] = {
      {"-- --abundance ab.csv",
       "--abundance ab.csv: every run would write that file; put {run} in its name"},
      {"-- --csv=all.csv", "--csv all.csv: every run would write that file"},
      {"-- --log-every 5 --log mine.log", "--log: the sweep gives it to every run itself"},
      {"-l 5 -- --phylogeny 'p{run}.csv'", "--phylogeny: the sweep gives it to every run itself"},
  };
  for (const auto& [words, said] : cases) {
    TempFolder folder;
    const CommandResult done = sweepWith(folder, std::string("-r 2 -c 50 -o a ") + words);
    EXPECT_EQ(done.status, 2) << words;
    EXPECT_NE(done.output.find(said), std::string::npos) << words << ": " << done.output;
    EXPECT_FALSE(folder.exists("a")) << words;
  }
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
    // Each task's summary line in its output file, with the run's seed, mutation and map.
    for (const auto& [task, run] : {std::pair{"0", "seed=1 mutation=5 map=variert cycles=1000 "},
                                    std::pair{"23", "seed=4 mutation=20 map=liten cycles=1000 "}}) {
      const std::string output =
          folder.read(std::string("tavo/") + testCase.outputFolder + "slurm-77_" + task + ".out");
      EXPECT_EQ(output.rfind(run, 0), 0u) << testCase.how << ": " << output;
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
