// The lineage files of `tavo batch`: the real program in a folder of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

struct LineageFilesTest : ::testing::Test {
  LineageFilesTest() {
    fs::copy_file(std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel", folder / "gress.cel");
  }

  // The exit status; stderr goes to stderr.txt.
  int tavo(const std::string& arguments) const {
    const std::string command = "cd " + shellQuoted(folder.path().string()) + " && " +
                                TAVO_BIN_DIR + "/tavo batch " + arguments +
                                " >stdout.txt 2>stderr.txt";
    return runCommand(command).status;
  }

  // The lines of a file without the header, each split at its commas.
  std::vector<std::vector<std::string>> rows(const std::string& name) const {
    std::vector<std::vector<std::string>> table;
    std::istringstream lines(folder.read(name));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
      if (!line.empty() && line.back() == ',') fields.emplace_back();
      table.push_back(fields);
    }
    return table;
  }

  TempFolder folder;
};

const std::string grass = "--cell 12,40=gress.cel --mutation 40 --seed 9 --quiet";

TEST_F(LineageFilesTest, OptionsThatNeedAnotherAreUsageErrors) {
  const struct {
    const char* arguments;
    int status;
  } cases[] = {
      {"--snapshot-every 5", 2},
      {"--phylogeny-all", 2},
      {"--population p.csv --snapshot-every 0", 2},
      {"--diversity ''", 2},
      {"--diversity d.csv --log-every 5", 0},
      {"--diversity d2.csv --append", 0},
      {"--phylogeny-all --newick t.nwk", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tavo("--cycles 3 " + grass + " " + c.arguments), c.status)
        << c.arguments << ": " << folder.read("stderr.txt");
  }
}

TEST_F(LineageFilesTest, TheFilesAgreeWithTheLogAndWithEachOther) {
  ASSERT_EQ(tavo("--cycles 300 " + grass +
                 " --log run.log --log-every 10 --diversity d.csv --phylogeny p.csv"
                 " --population pop.csv"),
            0)
      << folder.read("stderr.txt");
  // The log's twelfth line of each record is its species.
  std::vector<std::string> logSpecies;
  std::istringstream log(folder.read("run.log"));
  int line = 0;
  for (std::string text; std::getline(log, text); ++line)
    if (line % 12 == 11) logSpecies.push_back(text.substr(1, text.find(' ', 1) - 1));
  const auto diversity = rows("d.csv");
  ASSERT_EQ(diversity.size(), logSpecies.size());
  for (std::size_t k = 0; k < diversity.size(); ++k) {
    EXPECT_EQ(diversity[k][0], std::to_string(10 * k + 11)) << "row " << k;
    EXPECT_EQ(diversity[k][2], logSpecies[k]) << "row " << k;
  }
  std::set<std::string> living;
  for (const auto& taxon : rows("p.csv"))
    if (taxon[3] == "inf") living.insert(taxon[0]);
  std::set<std::string> populated;
  const auto population = rows("pop.csv");
  for (const auto& cell : population) populated.insert(cell[4]);
  EXPECT_EQ(living, populated);
  EXPECT_EQ(std::to_string(population.size()), diversity.back()[1]);
}

// The names of the snapshot files in the folder, in the order of their cycles.
std::vector<std::string> snapshotsIn(const fs::path& folder) {
  std::vector<std::pair<long, std::string>> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    std::smatch number;
    if (std::regex_match(name, number, std::regex("pop-([0-9]+)\\.csv")))
      found.emplace_back(std::stol(number[1]), name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (const auto& [cycle, name] : found) names.push_back(name);
  return names;
}

// Snapshots fall on the log's numbering (the worlds 1 more than a multiple of K), and the end's
// world is written too.
TEST_F(LineageFilesTest, SnapshotsAreNamedAfterTheirCycle) {
  const struct {
    const char* arguments;
    std::vector<std::string> names;
  } cases[] = {
      {"--cycles 120 --snapshot-every 50", {"pop-51.csv", "pop-101.csv", "pop-121.csv"}},
      {"--cycles 5 --snapshot-every 1",
       {"pop-2.csv", "pop-3.csv", "pop-4.csv", "pop-5.csv", "pop-6.csv"}},
      {"--until 31 --snapshot-every 10", {"pop-11.csv", "pop-21.csv", "pop-31.csv"}},
      {"--cycles 4", {"pop-5.csv"}},
  };
  for (const auto& c : cases) {
    for (const std::string& name : snapshotsIn(folder.path())) fs::remove(folder / name);
    ASSERT_EQ(tavo(std::string(c.arguments) + " " + grass + " --population 'pop-{cycle}.csv'"), 0)
        << c.arguments << ": " << folder.read("stderr.txt");
    EXPECT_EQ(snapshotsIn(folder.path()), c.names) << c.arguments;
    EXPECT_FALSE(folder.exists("pop-{cycle}.csv")) << c.arguments;
    EXPECT_FALSE(folder.exists("pop-{cycle}.csv.lock")) << c.arguments;
  }
}

// With --log-every K and --snapshot-every K, the snapshots are the very worlds whose log and
// diversity rows are written: each holds the cells its row counts.
TEST_F(LineageFilesTest, SnapshotsAreTheWorldsOfTheLoggedRows) {
  ASSERT_EQ(tavo("--cycles 60 " + grass +
                 " --log-every 7 --snapshot-every 7 --diversity d.csv --log run.log"
                 " --population 'pop-{cycle}.csv'"),
            0)
      << folder.read("stderr.txt");
  const auto diversity = rows("d.csv");
  ASSERT_EQ(diversity.size(), 8u);
  for (const auto& row : diversity) {
    const std::string name = "pop-" + row[0] + ".csv";
    ASSERT_TRUE(folder.exists(name)) << name;
    EXPECT_EQ(std::to_string(rows(name).size()), row[1]) << name;
  }
  EXPECT_EQ(snapshotsIn(folder.path()).size(), diversity.size() + 1) << "and the end's world";
}

TEST_F(LineageFilesTest, ADiversityFileIsContinuedLikeTheLog) {
  ASSERT_EQ(tavo("--cycles 150 " + grass + " --diversity d.csv --save half.sav"), 0);
  EXPECT_EQ(tavo("--cycles 5 " + grass + " --diversity d.csv"), 1);
  EXPECT_NE(folder.read("stderr.txt").find("d.csv: the file is not empty"), std::string::npos)
      << folder.read("stderr.txt");
  // A run that went on after the save, then a resume from the save: the rows the first wrote
  // after it go.
  ASSERT_EQ(tavo("--cycles 50 --quiet --load half.sav --diversity d.csv --append"), 0);
  ASSERT_EQ(tavo("--cycles 10 --quiet --load half.sav --diversity d.csv --append"), 0)
      << folder.read("stderr.txt");
  const auto diversity = rows("d.csv");
  ASSERT_EQ(diversity.size(), 160u);
  for (std::size_t k = 0; k < diversity.size(); ++k)
    EXPECT_EQ(diversity[k][0], std::to_string(k + 2)) << "row " << k;
}

const std::string files =
    " --phylogeny p.csv --newick t.nwk --diversity d.csv --population pop.csv --quiet";

TEST_F(LineageFilesTest, AResumedRunWritesTheFilesOfAnUnbrokenOne) {
  fs::create_directory(folder / "whole");
  fs::copy_file(folder / "gress.cel", folder / "whole" / "gress.cel");
  ASSERT_EQ(tavo("--cycles 400 " + grass + files.substr(0, files.size() - 8) +
                 " --quiet --log run.log --phylogeny-all --every 100 --save whole/end.sav"),
            0)
      << folder.read("stderr.txt");
  for (const char* name : {"p.csv", "t.nwk", "d.csv", "pop.csv", "run.log"})
    fs::rename(folder / name, folder / "whole" / name);

  ASSERT_EQ(
      tavo("--cycles 150 " + grass + files + " --log run.log --phylogeny-all --save half.sav"), 0);
  // On from the checkpoint twice, as after a run killed between checkpoints.
  ASSERT_EQ(tavo("--cycles 100 --load half.sav --append --phylogeny-all --log run.log" + files), 0);
  ASSERT_EQ(tavo("--cycles 250 --load half.sav --append --phylogeny-all --log run.log" + files), 0)
      << folder.read("stderr.txt");
  for (const char* name : {"p.csv", "t.nwk", "d.csv", "pop.csv", "run.log"})
    EXPECT_EQ(folder.read(name), folder.read(std::string("whole/") + name)) << name;
}

TEST_F(LineageFilesTest, ACheckpointsLineageIsOnlyReadWhenWhole) {
  ASSERT_EQ(tavo("--cycles 100 " + grass + files + " --save ck.sav"), 0);
  const std::string whole = folder.read("ck.sav");
  // The earliest origin among the taxa of a run of one cycle from `checkpoint`: before the
  // checkpoint's cycle 101 only when its lineage went on.
  const auto oldestAfterLoading = [&](const std::string& checkpoint) {
    EXPECT_EQ(tavo("--cycles 1 --load " + checkpoint + " --phylogeny o.csv --quiet"), 0)
        << folder.read("stderr.txt");
    long oldest = 1000;
    for (const auto& taxon : rows("o.csv")) oldest = std::min(oldest, std::stol(taxon[2]));
    return oldest;
  };
  EXPECT_LT(oldestAfterLoading("ck.sav"), 101);
  // Cut inside the lineage: the world loads, its cells found new roots.
  folder.make("cut.sav", whole.substr(0, whole.size() - 9));
  EXPECT_EQ(oldestAfterLoading("cut.sav"), 101);
  // A resume from it says that its files cannot go on as they were.
  EXPECT_EQ(tavo("--cycles 1 --load cut.sav --phylogeny o.csv --diversity d.csv --append"), 0);
  EXPECT_NE(folder.read("stderr.txt").find("cut.sav: holds no whole lineage of its world"),
            std::string::npos)
      << folder.read("stderr.txt");
  // A save without a lineage over the file marks it absent.
  ASSERT_EQ(tavo("--cycles 1 --load ck.sav --save ck.sav --quiet"), 0);
  EXPECT_EQ(oldestAfterLoading("ck.sav"), 102);
}

// The README's two founders: the batch run, then examples/python/founders.py with the system's
// pandas and matplotlib.
TEST_F(LineageFilesTest, TheFoundersExampleSaysWhoseLineageHoldsTheWorld) {
  if (runCommand("/usr/bin/python3 -c 'import pandas, matplotlib' 2>/dev/null").status != 0)
    GTEST_SKIP() << "needs python3-pandas and python3-matplotlib";
  const std::string examples = std::string(TAVO_SOURCE_DIR) + "/examples/";
  ASSERT_EQ(tavo("--cycles 5000 --seed 1 --map " + examples +
                 "variert.kart --cell 17,15=" + examples + "gress.cel --cell 5,46=" + examples +
                 "seiglivet.cel --log-every 10 --phylogeny phylogeny.csv --diversity "
                 "diversity.csv --population population.csv --quiet"),
            0)
      << folder.read("stderr.txt");
  const CommandResult result =
      runCommand("cd " + shellQuoted(folder.path().string()) + " && /usr/bin/python3 " + examples +
                 "python/founders.py 2>&1");
  ASSERT_EQ(result.status, 0) << result.output;
  const std::regex line(R"(gress\.cel: (\d+) of (\d+) cells\nseiglivet\.cel: (\d+) of \2 cells\n)");
  std::smatch found;
  ASSERT_TRUE(std::regex_match(result.output, found, line)) << result.output;
  EXPECT_EQ(std::stoi(found[1]) + std::stoi(found[3]), std::stoi(found[2]));
  EXPECT_EQ(std::to_string(rows("population.csv").size()), found[2].str());
  EXPECT_TRUE(folder.exists("diversity.png"));
}

}  // namespace
}  // namespace tavo::testing
