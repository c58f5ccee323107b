// A watched run (`tavo batch --watch DIR`): the files a viewer reads, and that watching changes
// nothing of the run itself.

#include "simulator/batch/watchfiles.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/core/census.h"
#include "simulator/core/engine.h"
#include "simulator/core/world.h"
#include "simulator/interactive/drawingrule.h"
#include "tests/simulator/batch/batchtest.h"
#include "tests/simulator/core/worldfixture.h"

namespace tavo::testing {
namespace {

// Options shared by the whole-run tests below. The fixed seed lets two runs be compared byte for
// byte, so a difference between them comes from the options a test adds.
const std::string grass = "--cell 12,40=gress.cel --mutation 20 --seed 5";

// A final newline adds no empty last entry, and an empty text gives an empty vector, so callers
// check the size before they index.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// Each case runs twice from the same seed, without --watch and then with it, and the contents of
// the files the two runs wrote must be equal.
TEST_F(BatchTest, AWatchedRunWritesTheSameOutputsAsOneNotWatched) {
  folder.make("events.txt", "50 mutation 5\n100 save mid.sav\n");
  // "@" stands for the run's own prefix: "u" not watched, "w" watched.
  const struct {
    const char* name;
    const char* options;
    // A name without "@", such as mid.sav, is the same in both runs, so the second run overwrites
    // the first one's file. That is why the files are read inside the loop, straight after their
    // run.
    std::vector<std::string> outputs;
  } cases[] = {
      {"log and save",
       "--log @1.log --csv @1.csv --save @1.sav --every 70",
       {"@1.log", "@1.csv", "@1.sav"}},
      {"lineage",
       "--phylogeny @2.phy --diversity @2.div --population @2.pop",
       {"@2.phy", "@2.div", "@2.pop"}},
      {"events", "--events events.txt --log @3.log --save @3.sav", {"@3.log", "@3.sav", "mid.sav"}},
  };
  // Turns "@1.log" into "u1.log" or "w1.log". The same function serves the options and the names
  // read back, so the two agree.
  const auto prefixed = [](std::string text, char prefix) {
    std::replace(text.begin(), text.end(), '@', prefix);
    return text;
  };
  for (const auto& c : cases) {
    std::vector<std::string> runs[2];
    for (int watched = 0; watched < 2; ++watched) {
      const char prefix = watched ? 'w' : 'u';
      std::string command = "batch --quiet --cycles 300 " + grass + " ";
      command += prefixed(c.options, prefix);
      // An interval of 1, against the 500 that the next test finds in every_ms without this
      // option, has the watch write often during the short run.
      if (watched) command += " --watch seen --watch-every 1";
      const Finished run = tavo(command);
      ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
      for (const std::string& output : c.outputs)
        runs[watched].push_back(folder.read(prefixed(output, prefix)));
    }
    EXPECT_EQ(runs[0], runs[1]) << c.name;
    EXPECT_TRUE(folder.exists("seen/state.json")) << c.name;
    // Removed so that the check for state.json in the next case cannot be met by the folder this
    // case left.
    std::filesystem::remove_all(folder / "seen");
  }
}

TEST_F(BatchTest, TheWatchFilesShowTheRunsLastWorldAsTheMapDrawsIt) {
  const Finished run =
      tavo("batch --quiet --cycles 120 " + grass + " --csv all.csv --save end.sav --watch seen");
  ASSERT_EQ(run.status, 0) << run.err;

  const nlohmann::json state = nlohmann::json::parse(folder.read("seen/state.json"));
  // The seed is written as a JSON string, unlike the counts below, and a comparison with the
  // number 5 would fail.
  EXPECT_EQ(state["seed"], "5");
  // Cycles count from 1, so a run that has done 120 stands at cycle 121.
  EXPECT_EQ(state["cycle"], 121);
  EXPECT_EQ(state["cycles_done"], 120);
  EXPECT_EQ(state["cycles_left"], 0);
  EXPECT_EQ(state["finished"], true);
  EXPECT_EQ(state["end"], "done");
  EXPECT_EQ(state["rows"], 23);
  EXPECT_EQ(state["columns"], 80);
  EXPECT_EQ(state["every_ms"], 500);
  EXPECT_EQ(state["lineage"], false);
  EXPECT_GT(state["updated_ms"].get<std::int64_t>(), 0);
  EXPECT_FALSE(folder.exists("seen/clades.json")) << "no lineage, no clades";

  // The map is the saved world's, drawn by the interactive map's rule.
  const auto saved = readStatusFile(folder.file("end.sav"));
  ASSERT_TRUE(saved);
  // A position without a cell has a gene sum of 0, so counting the sums above 0 in the saved world
  // gives the individuals.
  EXPECT_EQ(state["individuals"],
            std::count_if(saved->genes.begin(), saved->genes.end(),
                          [](const GeneRecord& g) { return geneSumOf(g.data()) > 0; }));
  // Two bytes a position, in position order from 1: position 3 lies at bytes 4 and 5. The size is
  // asserted first because the loop indexes up to the last pair.
  const std::vector<std::uint8_t> map = fileBytes(folder / "seen/map.bin");
  ASSERT_EQ(map.size(), std::size_t{classicPositions} * 2);
  int cells = 0;
  for (int position = 1; position <= classicPositions; ++position) {
    const int sum = geneSumOf(saved->genes[std::size_t(position - 1)].data());
    const int terrain = saved->map[std::size_t(position - 1)] - '0';
    const std::size_t at = std::size_t(position - 1) * 2;
    ASSERT_EQ(map[at], cellSymbol(sum)) << "position " << position;
    // The second byte packs terrain and colour as terrain * 16 + colour: terrain 3 with colour 5
    // gives 53.
    ASSERT_EQ(map[at + 1], terrain * 16 + cellColour(sum)) << "position " << position;
    cells += sum > 0;
  }
  // Without a living cell the loop would have compared nothing but empty ground.
  EXPECT_GT(cells, 0);

  // The series is the log's records at the sampled cycles.
  const std::vector<std::string> series = lines(folder.read("seen/series.csv"));
  const std::vector<std::string> logged = lines(folder.read("all.csv"));
  ASSERT_GT(series.size(), 10u);
  EXPECT_EQ(series[0], logged[0]) << "the log's CSV header";
  // The series holds only some of the logged cycles, so each row is looked up whole among the
  // log's lines instead of being compared by index. Row 0 is the header, checked above.
  for (std::size_t row = 1; row < series.size(); ++row)
    EXPECT_NE(std::find(logged.begin(), logged.end(), series[row]), logged.end()) << series[row];
}

// Walks each sample's clades in file order, where an entry holds its taxon at 0, its parent at 1
// (0 for none) and its cell count at 3. Children are checked against the parents already passed.
TEST_F(BatchTest, TheCladesOfAWatchedLineageNestAndCountTheCells) {
  const Finished run =
      tavo("batch --quiet --cycles 400 " + grass + " --phylogeny p.csv --watch seen");
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json clades = nlohmann::json::parse(folder.read("seen/clades.json"));
  const nlohmann::json& samples = clades["samples"];
  ASSERT_GT(samples.size(), 10u);
  bool nested = false;
  for (const nlohmann::json& sample : samples) {
    const std::string at = "cycle " + sample["cycle"].dump();
    // Sizes of the clades passed so far in this sample. It starts empty for each one, so a parent
    // must stand in the same sample as its child.
    std::map<std::uint64_t, std::int64_t> cells;
    std::int64_t inRoots = 0;
    // Starts at the largest value so that the first clade passes the order check whatever its
    // size.
    std::int64_t previous = std::numeric_limits<std::int64_t>::max();
    for (const nlohmann::json& clade : sample["clades"]) {
      const auto taxon = clade[0].get<std::uint64_t>();
      const auto parent = clade[1].get<std::uint64_t>();
      const auto size = clade[3].get<std::int64_t>();
      EXPECT_LE(size, previous) << at << ": largest first";
      previous = size;
      cells[taxon] = size;
      if (parent == 0) {
        inRoots += size;
        EXPECT_EQ(clade[2], taxon) << at << ": a clade without a parent here is a root";
      } else {
        // Asserted before cells[parent] is read, since indexing a map with an absent key would
        // insert a size of 0.
        ASSERT_TRUE(cells.count(parent)) << at << ": the parent stands before";
        EXPECT_LT(size, cells[parent]) << at << ": a clade splits its parent";
        nested = true;
      }
    }
    // One cell founded the run: its root holds every cell.
    EXPECT_EQ(inRoots, sample["individuals"].get<std::int64_t>()) << at;
  }
  // Samples made of roots alone would pass every check above without testing the nesting.
  EXPECT_TRUE(nested) << "mutants found clades of their own";
}

// The same seed is run with and without --phylogeny-all, and the samples are stored by cycle so
// that they can be matched whole.
TEST_F(BatchTest, TheCladesAreTheLivingTreesWhetherOrNotEveryTaxonIsKept) {
  std::map<std::uint64_t, nlohmann::json> seen[2];
  for (int all = 0; all < 2; ++all) {
    const std::string run = all ? "all" : "ancestry";
    std::string command = "batch --quiet --cycles 400 " + grass;
    command += " --watch " + run;
    command += " --phylogeny " + run;
    command += ".csv";
    if (all) command += " --phylogeny-all";
    const Finished done = tavo(command);
    ASSERT_EQ(done.status, 0) << done.err;
    const nlohmann::json clades = nlohmann::json::parse(folder.read(run + "/clades.json"));
    for (const nlohmann::json& sample : clades["samples"])
      seen[all][sample["cycle"].get<std::uint64_t>()] = sample;
  }
  // Which cycles are sampled follows the wall time; those both runs sampled must agree.
  int compared = 0;
  for (const auto& [cycle, sample] : seen[0]) {
    const auto other = seen[1].find(cycle);
    // A cycle only one run sampled has no counterpart and is no failure. The count after the loop
    // keeps the test from passing on too few matches.
    if (other == seen[1].end()) continue;
    EXPECT_EQ(sample, other->second) << "cycle " << cycle;
    ++compared;
  }
  EXPECT_GT(compared, 10);
}

TEST_F(BatchTest, AWatchFolderIsOneRunsAndOneThatCannotBeMadeIsAFailure) {
  // Long enough to be still running when the second run asks for the same folder. The wait for
  // state.json makes sure the first one has taken it by then.
  const pid_t first =
      start({"--quiet", "--cycles", "200000", "--cell", "12,40=gress.cel", "--watch", "seen"});
  while (!folder.exists("seen/state.json"))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const Finished second = tavo("batch --quiet --cycles 10 " + grass + " --watch seen");
  ::kill(first, SIGTERM);
  EXPECT_EQ(waitFor(first), 128 + SIGTERM);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("seen/state.json"), std::string::npos) << second.err;
  // The end is "signal", where a run that completes writes "done": the first run still wrote its
  // last state when terminated, and the refused one left no state of its own there.
  const nlohmann::json state = nlohmann::json::parse(folder.read("seen/state.json"));
  EXPECT_EQ(state["finished"], true);
  EXPECT_EQ(state["end"], "signal");

  // The run makes its watch folder itself, as it did "seen", but here the parent "no" does not
  // exist. Such a failure exits with 1, a wrong use of the options below with 2.
  const Finished missing = tavo("batch --quiet --cycles 10 " + grass + " --watch no/such");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "tavo batch: no/such: failure 76: Path not found\n");
  const Finished bad = tavo("batch --quiet --cycles 10 --watch-every 100");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--watch-every needs --watch"), std::string::npos) << bad.err;
}

// A species tally the watch brought up to date would be kept so by every later commit, which a
// run without a log or a progress bar never pays for: the watch counts without keeping it.
TEST(WatchFiles, TheWatchCountsSpeciesWithoutKeepingTheTallyForTheRun) {
  TempFolder folder;
  World world;
  useCompactGenerations(world);
  world.random = RandomSource::seeded(3);
  world.mutationFrequency = 20;
  putCell(world, 500, genesOf({0, 2, 2, 0, 0, 0, 0, 0, 1, 40, 3, 2, 15, 5, 8, 15, 15, 15, 15, 15}));
  WatchFiles watch(folder.file("seen"), 1, "3");
  // The tally is current when its version equals that of the current generation, so the two must
  // differ after each cycle.
  const auto tallyKept = [&] { return world.speciesVersion == world.currentGeneration.version(); };
  for (std::uint64_t done = 1; done <= 60; ++done) {
    // The cycle is advanced without a census, so a tally found current afterwards would be the
    // watch's doing.
    const CycleReport report = advanceCycle(world, Census::skip);
    watch.afterCycle(world, report, done, 60);
    ASSERT_FALSE(tallyKept()) << "after cycle " << done;
  }
  watch.finish(world, 60, "done");
  EXPECT_FALSE(tallyKept());
  const nlohmann::json state = nlohmann::json::parse(folder.read("seen/state.json"));
  // Counted only after the last tallyKept check, so that this call cannot influence it. More than
  // one species makes the comparison below tell something.
  EXPECT_GT(CountSpecies(world), 1);
  EXPECT_EQ(state["species"], CountSpecies(world));
}

// With room for 4, the fourth sample doubles the stride and drops the samples that are not
// multiples of it: 1, 2, 3, 4 become 2, 4 at stride 2, and 2, 4, 6, 8 become 4, 8 at stride 4. The
// limit of 100 between writes is never reached in 17 cycles.
TEST(WatchSamples, TheSamplesSpanTheRunAsTheyThinOut) {
  const struct {
    std::uint64_t cycles;
    std::uint64_t stride;
    std::vector<double> kept;
  } cases[] = {
      {3, 1, {1, 2, 3}}, {4, 2, {2, 4}},      {7, 2, {2, 4, 6}},
      {8, 4, {4, 8}},    {15, 4, {4, 8, 12}}, {17, 8, {8, 16}},
  };
  for (const auto& c : cases) {
    WatchSamples samples(4, 100);
    for (std::uint64_t done = 1; done <= c.cycles; ++done) {
      // Asked anew at every cycle, because add may have changed the stride since the last one.
      if (!samples.due(done)) continue;
      WatchSample sample;
      sample.cyclesDone = done;
      sample.record.cycleNumber = static_cast<double>(done);
      samples.add(sample);
    }
    std::vector<double> kept;
    for (const WatchSample& sample : samples.samples()) kept.push_back(sample.record.cycleNumber);
    EXPECT_EQ(kept, c.kept) << c.cycles << " cycles";
    EXPECT_EQ(samples.stride(), c.stride) << c.cycles << " cycles";
  }
}

TEST(WatchSamples, ARunThatSamplesOftenBetweenTwoWritesSamplesLessOften) {
  // Room for 100 is never filled by the 12 samples taken here, so the stride grows only by the
  // limit of 3 between writes.
  WatchSamples samples(100, 3);
  std::vector<std::uint64_t> taken;
  for (std::uint64_t done = 1; done <= 40; ++done) {
    if (!samples.due(done)) continue;
    samples.add({done, {}, {}});
    // Noted as they are taken, since samples() would show only those still kept.
    taken.push_back(done);
    if (done == 24) samples.written();
  }
  // 1, 2, 3 double the stride to 2; 4, 6, 8 to 4; then 12, 16, 20 to 8; a write after 24,
  // then 32, 40.
  EXPECT_EQ(taken, (std::vector<std::uint64_t>{1, 2, 3, 4, 6, 8, 12, 16, 20, 24, 32, 40}));
}

}  // namespace
}  // namespace tavo::testing
