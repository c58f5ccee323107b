// The interactive program's lineage files, in a real terminal: written at every L and at Esc.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/reliability/programs.h"

namespace tavo::reliability {
namespace {

namespace fs = std::filesystem;

const std::string header =
    "id,ancestor_list,origin_time,destruction_time,num_orgs,tot_orgs,num_offspring,depth,genome,"
    "mutations\n";
const std::string grass = "0002020000000000012803020f05080f0f0f0f0f";

// A session of tavo with `options` in `scratch`, one grass cell placed on row 6, column 1,
// below the row that the prompts cover.
void startWithGrass(const TempFolder& scratch, TmuxPane& pane, const std::string& options) {
  pane.allowWaitsOf(longDeadline);
  writeFile(scratch / "gress.cel", std::string("\x00\x02\x02\x00\x00\x00\x00\x00\x01\x28\x03\x02"
                                               "\x0f\x05\x08\x0f\x0f\x0f\x0f\x0f",
                                               20));
  pane.respawn("cd " + shellQuoted(scratch.path().string()) +
               " && export LC_ALL=C.UTF-8 TERM=xterm-256color && " +
               finishedScript(shellQuoted(program("tavo")) + " " + options));
  ASSERT_TRUE(pane.waitForRow(24, tavoMenuLine)) << pane.dump();
  for (int row = 1; row < 6; ++row) pane.sendKeys({"Down"});
  ASSERT_NO_FATAL_FAILURE(answer(pane, "c", "Filnavn:", "gress.cel"));
  ASSERT_TRUE(pane.waitForRow(1, "")) << pane.dump();
}

TEST(InteractiveLineage, EveryLAndEscWriteTheLineageFiles) {
  TempFolder scratch;
  TmuxPane pane(scratch.path(), "exec sleep 600");
  ASSERT_NO_FATAL_FAILURE(
      startWithGrass(scratch, pane, "--seed 1 --phylogeny p.csv --population pop.csv"));
  // Then L.
  ASSERT_NO_FATAL_FAILURE(answer(pane, "l", "Filnavn:", "status.sav"));
  // The phylogeny is written first, the population last.
  ASSERT_TRUE(eventually([&] { return !fileText(scratch / "pop.csv").empty(); }, longDeadline))
      << pane.dump();
  EXPECT_EQ(fileText(scratch / "p.csv"), header + "1,[],1,inf,1,1,0,0," + grass + ",\n");
  EXPECT_EQ(fileText(scratch / "pop.csv"),
            "row,column,terrain,energy,taxon,genome,root\n6,1,1,255,1," + grass + ",1\n");

  // Cycles, then the console again and Esc: the files hold the lineage as the run left it.
  pane.sendText("f");
  ASSERT_TRUE(pane.waitForRowStart(24, "Syklus nr.")) << pane.dump();
  pane.sendKeys({"F1"});
  ASSERT_TRUE(pane.waitForRow(24, tavoMenuLine)) << pane.dump();
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
  EXPECT_EQ(exitStatus(scratch.path()), 0);
  const std::string phylogeny = fileText(scratch / "p.csv");
  EXPECT_EQ(phylogeny.rfind(header + "1,[],1,", 0), 0u) << phylogeny;
  EXPECT_NE(phylogeny.find(grass), std::string::npos) << phylogeny;
  EXPECT_NE(fileText(scratch / "pop.csv"),
            "row,column,terrain,energy,taxon,genome,root\n6,1,1,255,1," + grass + ",1\n")
      << "the population after the cycles";
}

// The numbers of the lines that begin the records of a statistics log: their cycles.
std::vector<std::string> loggedCycles(const std::string& log) {
  std::vector<std::string> cycles;
  std::istringstream lines(log);
  std::string line;
  for (int index = 0; std::getline(lines, line); ++index)
    if (index % 12 == 0) cycles.push_back(line.substr(1, line.find(' ', 1) - 1));
  return cycles;
}

TEST(InteractiveLineage, TheAbundanceRowsFollowTheCyclesTheLogRecords) {
  TempFolder scratch;
  TmuxPane pane(scratch.path(), "exec sleep 600");
  ASSERT_NO_FATAL_FAILURE(
      startWithGrass(scratch, pane, "--seed 3 --pace 50 --abundance ab.csv --population pop.csv"));
  pane.sendText("f");
  // Some cycles without the log, then some with it, then Esc.
  ASSERT_TRUE(pane.waitForRowStart(24, "Syklus nr.")) << pane.dump();
  pane.sendKeys({"F1"});
  ASSERT_TRUE(pane.waitForRow(24, tavoMenuLine)) << pane.dump();
  ASSERT_NO_FATAL_FAILURE(answer(pane, "s", "Statistikkfil:", "run.log"));
  pane.sendText("f");
  ASSERT_TRUE(eventually([&] { return loggedCycles(fileText(scratch / "run.log")).size() >= 5; },
                         longDeadline))
      << pane.dump();
  pane.sendKeys({"F1"});
  ASSERT_TRUE(pane.waitForRow(24, tavoMenuLine)) << pane.dump();
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
  EXPECT_EQ(exitStatus(scratch.path()), 0);

  const std::string abundance = fileText(scratch / "ab.csv");
  std::istringstream lines(abundance);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "cycle,taxon,ancestor,root,cells");
  std::vector<std::string> cycles;
  std::map<std::string, int> lastCells;  // taxon -> cells at the last cycle
  while (std::getline(lines, line)) {
    const std::string cycle = line.substr(0, line.find(','));
    if (cycles.empty() || cycles.back() != cycle) {
      cycles.push_back(cycle);
      lastCells.clear();
    }
    const std::size_t taxonAt = line.find(',') + 1;
    const std::string taxon = line.substr(taxonAt, line.find(',', taxonAt) - taxonAt);
    lastCells[taxon] = std::stoi(line.substr(line.rfind(',') + 1));
  }
  EXPECT_EQ(cycles, loggedCycles(fileText(scratch / "run.log"))) << abundance;
  // The last rows are the population the run ended with.
  std::map<std::string, int> population;
  std::istringstream cells(fileText(scratch / "pop.csv"));
  std::getline(cells, line);
  while (std::getline(cells, line)) {
    // row,column,terrain,energy,taxon,...
    std::size_t taxonAt = 0;
    for (int field = 0; field < 4; ++field) taxonAt = line.find(',', taxonAt) + 1;
    population[line.substr(taxonAt, line.find(',', taxonAt) - taxonAt)] += 1;
  }
  EXPECT_EQ(lastCells, population) << abundance;
}

}  // namespace
}  // namespace tavo::reliability
