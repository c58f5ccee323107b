// The sweeps on the engines they are written for: GNU parallel logging in over a real sshd, and a
// job array on a real Slurm cluster of one node, both on loopback with keys, ports and state of
// their own. Each must give the same merged table as the same sweep on this machine's cores.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "tests/support/daemons.h"
#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

// The sources as cloned, with the programs where `make test` builds them.
std::string cloneIn(const TempFolder& folder) {
  std::string copy = folder.file("tavo");
  fs::create_directories(copy + "/build");
  fs::copy(std::string(TAVO_SOURCE_DIR) + "/examples", copy + "/examples",
           fs::copy_options::recursive);
  fs::create_directory_symlink(TAVO_BIN_DIR, copy + "/build/bin");
  return copy;
}

// The merged lineage tables of the sweep in the folder `out`, checked with pandas against every
// run's own files and summary line; the tables.
std::string lineageTables(const std::string& copy, const std::string& out) {
  const CommandResult checked =
      runCommand("/usr/bin/python3 " + supportFolder + "sweeplineages.py " +
                 shellQuoted(copy + "/" + out) + " 2>&1");
  EXPECT_EQ(checked.status, 0) << checked.output;
  return fileText(copy + "/" + out + "/diversity.csv") +
         fileText(copy + "/" + out + "/abundance.csv");
}

// sweep.sh with the given words, its results in the folder `out`; the merged table.
std::string sweepTable(const std::string& copy, const std::string& arguments,
                       const std::string& out, const std::string& environment = "") {
  const CommandResult result =
      runCommand("cd " + shellQuoted(copy) + " && " + environment + " examples/sweep/sweep.sh " +
                 arguments + " -o " + out + " >/dev/null 2>&1 && cat " + out + "/sweep.csv");
  EXPECT_EQ(result.status, 0) << result.output;
  return result.output;
}

TEST(SweepEngines, ParallelOverSshGivesTheLocalTable) {
  const std::string missing = missingFor({"/usr/sbin/sshd", "ssh", "ssh-keygen", "parallel"});
  if (!missing.empty()) GTEST_SKIP() << "no sweep over ssh: " << missing;
  TempFolder folder;
  const Daemons server(supportFolder + "ssh-server", folder.file("sshd"));
  ASSERT_TRUE(server.failure().empty()) << server.failure();
  const std::string copy = cloneIn(folder);
  // Each run keeps its lineage too, which the remote runs learn from the environment.
  const std::string sweep = "-r 3 -m '10 40' -c 400 -l 10";

  const std::string local = sweepTable(copy, sweep, "local");
  const std::string remote = sweepTable(copy, sweep + " -S 2/tavo-loopback", "remote",
                                        "PARALLEL_SSH=" + shellQuoted("ssh -F " + server.output()));
  EXPECT_EQ(remote, local);
  EXPECT_EQ(std::count(local.begin(), local.end(), '\n'), 1 + 3 * 2 * 400) << local.substr(0, 200);
  const std::string tables = lineageTables(copy, "local");
  EXPECT_EQ(lineageTables(copy, "remote"), tables);
  EXPECT_GT(std::count(tables.begin(), tables.end(), '\n'), 2 * 3 * 2 * 400);
}

// A tavo that notes how many runs of the sweep are under way as it starts, one line a run, in
// the folder's `counts`, then runs the built tavo.
std::string countingTavo(const TempFolder& folder) {
  const std::string running = folder.file("running");
  fs::create_directory(running);
  folder.make("counting-tavo",
              "#!/bin/sh\n"
              "touch " +
                  shellQuoted(running) +
                  "/$$\n"
                  "ls " +
                  shellQuoted(running) + " | wc -l >>" + shellQuoted(folder.file("counts")) + "\n" +
                  TAVO_BIN_DIR +
                  "/tavo \"$@\"\n"
                  "status=$?\n"
                  "rm " +
                  shellQuoted(running) +
                  "/$$\n"
                  "exit $status\n");
  fs::permissions(folder.file("counting-tavo"), fs::perms::owner_all);
  return folder.file("counting-tavo");
}

// The most runs under way at once that countingTavo saw, and how many started.
std::pair<int, int> mostAtOnce(const TempFolder& folder) {
  std::istringstream counts(folder.read("counts"));
  int most = 0;
  int runs = 0;
  for (int count = 0; counts >> count; ++runs) most = std::max(most, count);
  return {most, runs};
}

TEST(SweepEngines, ParallelRunsOneRunACoreAndNoMoreOnAHostThanItsLoginSays) {
  const std::string missing = missingFor({"/usr/sbin/sshd", "ssh", "ssh-keygen", "parallel"});
  if (!missing.empty()) GTEST_SKIP() << "no sweep over ssh: " << missing;
  TempFolder folder;
  // sshd drops every login beyond two that are not yet through.
  const Daemons server(supportFolder + "ssh-server", folder.file("sshd"), "2");
  ASSERT_TRUE(server.failure().empty()) << server.failure();
  const std::string copy = cloneIn(folder);
  const std::string tavo = "TAVO=" + shellQuoted(countingTavo(folder));

  // Eight runs on a host whose sshd takes two logins at once (-j 0 started all eight), never
  // more at once than the two the login list gives it.
  const std::string sweep = "-r 4 -m '10 40' -c 300";
  const std::string ssh = "PARALLEL_SSH=" + shellQuoted("ssh -F " + server.output());
  const std::string remote =
      sweepTable(copy, sweep + " -S 2/tavo-loopback", "remote", tavo + " " + ssh);
  EXPECT_EQ(std::count(remote.begin(), remote.end(), '\n'), 1 + 4 * 2 * 300);
  auto [most, runs] = mostAtOnce(folder);
  EXPECT_EQ(runs, 8);
  EXPECT_LE(most, 2);

  // On this machine, one run a core however many runs the sweep has.
  fs::remove(folder.file("counts"));
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  const std::string many = "-r " + std::to_string(cores + 4) + " -c 3000";
  const std::string local = sweepTable(copy, many, "local", tavo);
  EXPECT_EQ(std::count(local.begin(), local.end(), '\n'), 1 + (cores + 4) * 3000);
  std::tie(most, runs) = mostAtOnce(folder);
  EXPECT_EQ(runs, cores + 4);
  EXPECT_LE(most, cores);
}

TEST(SweepEngines, SlurmArrayGivesTheLocalTable) {
  const std::string missing = missingFor({"munged", "slurmctld", "slurmd", "sbatch", "sinfo"});
  if (!missing.empty()) GTEST_SKIP() << "no sweep on Slurm: " << missing;
  TempFolder folder;
  const Daemons cluster(supportFolder + "slurm-cluster", folder.file("slurm"));
  ASSERT_TRUE(cluster.failure().empty()) << cluster.failure();
  const std::string copy = cloneIn(folder);

  // sweep.slurm's own sweep: seeds 1 to 4, rates 5, 10 and 20, two maps, 1000 cycles, each
  // run keeping its lineage.
  const std::string merge =
      " && for kind in diversity abundance; do examples/sweep/merge.sh "
      "sweep-out/$kind >sweep-out/$kind.csv || exit; done";
  const CommandResult submitted =
      runCommand("cd " + shellQuoted(copy) + " && " + cluster.output() +
                 " TAVO_SWEEP_LINEAGES=10 examples/sweep/sweep.slurm --wait 2>&1 && "
                 "examples/sweep/merge.sh sweep-out/logs >slurm.csv" +
                 merge);
  ASSERT_EQ(submitted.status, 0) << submitted.output;
  const std::string local =
      sweepTable(copy,
                 "-r 4 -m '5 10 20' -k 'examples/variert.kart examples/liten.kart' -c 1000 "
                 "-e examples/vandrer.cel -l 10",
                 "local");
  EXPECT_EQ(folder.read("tavo/slurm.csv"), local);
  EXPECT_EQ(std::count(local.begin(), local.end(), '\n'), 1 + 24 * 1000) << local.substr(0, 200);
  EXPECT_EQ(lineageTables(copy, "sweep-out"), lineageTables(copy, "local"));

  // Submitted again into its folder, the array finds every run done and changes nothing.
  const std::string summary =
      folder.read("tavo/sweep-out/summaries/seed-3_mutation-10_map-liten.txt");
  const CommandResult again =
      runCommand("cd " + shellQuoted(copy) + " && " + cluster.output() +
                 " examples/sweep/sweep.slurm --wait 2>&1 && examples/sweep/merge.sh "
                 "sweep-out/logs >again.csv");
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(folder.read("tavo/again.csv"), local);
  EXPECT_EQ(folder.read("tavo/sweep-out/summaries/seed-3_mutation-10_map-liten.txt"), summary);
}

}  // namespace
}  // namespace tavo::testing
