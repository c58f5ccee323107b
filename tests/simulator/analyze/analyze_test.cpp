// `tavo analyze` as a user runs it: the real program in a folder of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "shared/worldsize.h"
#include "tests/support/daemons.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testseed.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {
namespace {

// Two hex digits for each gene, gene 1 first, so 40 digits make 20 genes. Gene 10 is the tenth
// pair, 28, which is 40 in decimal, and gene 12 is 02.
const std::string gress = "0002020000000000012803020f05080f0f0f0f0f";
// Differs from gress in the tenth pair alone: 5a instead of 28.
const std::string fasterGress = "0002020000000000015a03020f05080f0f0f0f0f";  // gene 10 at 90

// GoogleTest builds a new fixture for each test, so tests share no files. The members below are
// initialised before the constructor's body runs, which is why that body can already copy into the
// folder.
struct AnalyzeTest : ::testing::Test {
  AnalyzeTest() {
    std::filesystem::copy_file(std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel",
                               folder / "gress.cel");
  }

  // The exit status; stdout is in stdout.txt, stderr in stderr.txt.
  int analyze(const std::string& arguments) const {
    // The arguments go to the shell unquoted and the program runs inside the folder, so plain
    // names like gress.cel or one.csv mean files there. Each call overwrites stdout.txt and
    // stderr.txt: read what you need before calling again.
    return runCommand("cd " + shellQuoted(folder.path().string()) + " && " + TAVO_BIN_DIR +
                      "/tavo analyze " + arguments + " >stdout.txt 2>stderr.txt")
        .status;
  }

  // A table without its header line.
  std::string body(const std::string& name) const {
    const std::string text = folder.read(name);
    // Without any line end, find gives npos, and npos + 1 wraps to 0, so the whole text comes
    // back. header() then gives an empty string, so header and body together are always the full
    // file.
    return text.substr(text.find('\n') + 1);
  }
  // The line end closing the last row adds no empty row, so the size is the number of lines after
  // the header.
  std::vector<std::string> rows(const std::string& name) const {
    std::istringstream lines(body(name));
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    return all;
  }
  // A plain split at commas that knows no quoting. An empty field in the middle is kept, but one
  // after a final comma is lost: "a,,b" gives three fields, "a,b," gives two.
  static std::vector<std::string> fields(const std::string& row) {
    std::istringstream line(row);
    std::vector<std::string> all;
    for (std::string field; std::getline(line, field, ',');) all.push_back(field);
    return all;
  }
  std::string header(const std::string& name) const {
    const std::string text = folder.read(name);
    return text.substr(0, text.find('\n') + 1);
  }

  // Kept for the whole test, so that runs whose output is compared get the same --seed.
  std::uint64_t seed = testSeed(30);
  TempFolder folder;
};

// A scan of every mutant small enough to run many times (a fifth of the map filled, 20 cycles):
// under the sanitizers a scan of the full map takes minutes.
const std::string smallScan =
    "mutants --cell gress.cel --cycles 20 --window 10 --replicates 2 --density 0.2";

// The small runs of each assay whose bytes the determinism tests compare.
struct Small {
  // Only for failure messages; the program never sees it.
  const char* name;
  // Holds no --seed, --jobs, --shard or output file: each test appends its own.
  std::string arguments;
};
// The order matters: TheClassicSizeIsTheDefault takes the first two by index and needs them to be
// a growth and a compete run without --size. New runs belong at the end.
std::vector<Small> smallRuns() {
  return {
      {"growth",
       "growth --genes " + gress + " --founders 3 --cycles 60 --replicates 12 --every 10"},
      {"compete", "compete --cell gress.cel --against " + fasterGress +
                      " --cycles 60 --replicates 12 --every 20 --density 0.7"},
      {"mutants", smallScan},
      {"knockouts", smallScan + " --knockouts"},
      {"pairs", "mutants --cell gress.cel --cycles 20 --window 10 --replicates 2 --pairs 12,2"},
      {"growth in 5 x 9",
       "growth --genes " + gress + " --size 5x9 --founders 2 --cycles 30 --replicates 9 --every 5"},
      {"compete in 60 x 60", "compete --cell gress.cel --against " + fasterGress +
                                 " --size 60x60 --cycles 30 --replicates 6 --every 10"},
      {"mutants in 7 x 3",
       "mutants --cell gress.cel --size 7x3 --cycles 20 --window 10"
       " --replicates 2"},
  };
}

// The files of the two runs have different names, so equal stdout also shows that the summary
// depends neither on the number of jobs nor on where the tables go.
TEST_F(AnalyzeTest, AnyNumberOfJobsGivesTheSameBytes) {
  for (const Small& run : smallRuns()) {
    const std::string common = run.arguments + " --seed " + std::to_string(seed);
    // A failure has to stop the test here: the file names are the same for every run, so going on
    // could compare tables left by the run before.
    ASSERT_EQ(analyze(common + " --jobs 1 --csv one.csv --json one.json"), 0)
        << run.name << ": " << folder.read("stderr.txt");
    // Taken now because the run with eight jobs overwrites stdout.txt.
    const std::string oneOut = folder.read("stdout.txt");
    ASSERT_EQ(analyze(common + " --jobs 8 --csv eight.csv --json eight.json"), 0) << run.name;
    EXPECT_EQ(folder.read("one.csv"), folder.read("eight.csv")) << run.name;
    EXPECT_EQ(folder.read("one.json"), folder.read("eight.json")) << run.name;
    EXPECT_EQ(folder.read("stdout.txt"), oneOut) << run.name;
  }
}

// The shards are joined in the order of their index with no sorting, so each must hold one
// unbroken stretch of the table. They run with --jobs 3 while the whole run leaves --jobs out, so
// this also relies on the number of jobs not changing the bytes.
TEST_F(AnalyzeTest, ShardsInOrderMakeTheWholeTable) {
  for (const Small& run : smallRuns()) {
    const std::string common = run.arguments + " --seed " + std::to_string(seed);
    ASSERT_EQ(analyze(common + " --csv whole.csv"), 0) << run.name;
    for (const int count : {2, 3}) {
      std::string joined;
      for (int index = 1; index <= count; ++index) {
        const std::string name = "shard" + std::to_string(index) + ".csv";
        std::string arguments = common;
        arguments.append(" --jobs 3 --shard ").append(std::to_string(index)).append("/");
        arguments.append(std::to_string(count)).append(" --csv ").append(name);
        ASSERT_EQ(analyze(arguments), 0) << run.name;
        // body() drops the first line whatever it holds, so a shard without a header would
        // silently lose a row. Checking the header first tells that case apart from a wrong split.
        EXPECT_EQ(header(name), header("whole.csv")) << run.name << ": every shard has the header";
        joined += body(name);
      }
      EXPECT_EQ(joined, body("whole.csv")) << run.name << " in " << count << " shards";
    }
  }
}

// The shards as GNU parallel runs them, put together as tavo-analyze(1) puts them together.
TEST_F(AnalyzeTest, GnuParallelsShardsMergeIntoTheWholeTable) {
  // The shell's own lookup fails when the program is not on the PATH, and the test is then skipped
  // rather than failed.
  if (runCommand("command -v parallel >/dev/null").status != 0)
    GTEST_SKIP() << "GNU parallel is not installed";
  const std::string seedText = std::to_string(seed);
  const std::string scan = smallScan + " --seed " + seedText;
  ASSERT_EQ(analyze(scan + " --csv whole.csv"), 0) << folder.read("stderr.txt");
  // parallel puts 1 to 4 in place of {}, so the third job runs with --shard 3/4 --csv part-3.csv.
  // The quoted redirection reaches parallel as text and applies to each job. A failing job stops
  // the others and gives a status that keeps && from merging. The merge takes the header from part
  // 1 and every part from its second line on, in shard order, whichever job ended first.
  const CommandResult merged = runCommand(
      "cd " + shellQuoted(folder.path().string()) + " && parallel --will-cite --halt now,fail=1 " +
      TAVO_BIN_DIR + "/tavo analyze " + scan +
      " --jobs 2 --shard {}/4 --csv part-{}.csv '>/dev/null' ::: 1 2 3 4 && "
      "{ head -1 part-1.csv; for i in 1 2 3 4; do tail -n +2 part-$i.csv; done; } >merged.csv");
  ASSERT_EQ(merged.status, 0) << merged.output;
  EXPECT_EQ(folder.read("merged.csv"), folder.read("whole.csv"));
}

// The shards as the tasks of a job array on a real Slurm cluster of one node run them, put
// together as tavo-analyze(1) puts them together.
TEST_F(AnalyzeTest, ASlurmArraysShardsMergeIntoTheWholeTable) {
  // Names what is not installed; an empty string means the cluster can be tried.
  const std::string missing = missingFor({"munged", "slurmctld", "slurmd", "sbatch", "sinfo"});
  if (!missing.empty()) GTEST_SKIP() << "no scan on Slurm: " << missing;
  const Daemons cluster(supportFolder + "slurm-cluster", folder.file("slurm"));
  ASSERT_TRUE(cluster.failure().empty()) << cluster.failure();
  const std::string scan = smallScan + " --seed " + std::to_string(seed);
  ASSERT_EQ(analyze(scan + " --csv whole.csv"), 0) << folder.read("stderr.txt");
  // Slurm reads the #SBATCH lines, which are comments to bash, and runs the script once for each
  // index from 1 to 4. SLURM_ARRAY_TASK_ID is left for bash to expand inside each task, so task 2
  // writes part-2.csv from shard 2/4, and %a gives each task an output file of its own.
  folder.make("scan.sh", "#!/bin/bash\n#SBATCH --array=1-4\n#SBATCH --output=task-%a.out\n" +
                             std::string(TAVO_BIN_DIR) + "/tavo analyze " + scan +
                             " --jobs 1 --shard $SLURM_ARRAY_TASK_ID/4"
                             " --csv part-$SLURM_ARRAY_TASK_ID.csv\n");
  // Without --wait sbatch would return as soon as the job is queued, and the merge would read
  // parts not yet written. With it, sbatch returns when the tasks have ended, and a failed task
  // gives a status that stops the merge.
  const CommandResult merged = runCommand(
      "cd " + shellQuoted(folder.path().string()) + " && " + cluster.output() +
      " sbatch --wait scan.sh 2>&1 && "
      "{ head -1 part-1.csv; for i in 1 2 3 4; do tail -n +2 part-$i.csv; done; } >merged.csv");
  ASSERT_EQ(merged.status, 0) << merged.output;
  EXPECT_EQ(folder.read("merged.csv"), folder.read("whole.csv"));
}

TEST_F(AnalyzeTest, TheMutantTableHasARowForEachMutantAndTheControl) {
  ASSERT_EQ(analyze("mutants --genes " + gress + " --cycles 30 --window 10 --replicates 2 --seed " +
                    std::to_string(seed) + " --csv mutants.csv --json mutants.json"),
            0)
      << folder.read("stderr.txt");
  EXPECT_EQ(header("mutants.csv"),
            "gene,value,genome,reachable,s,s_low,s_high,share,p_fix,censored,survival\n");
  std::istringstream lines(body("mutants.csv"));
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // Stops the test on a wrong count, since rows[0] below would be out of range in an empty table.
  // The 377 includes the control.
  ASSERT_EQ(rows.size(), 377u);
  // The control comes first, as gene 0 at value 0 with the genome unchanged. The compared length
  // is 4 for "0,0,", 40 for the genome and 4 for ",yes".
  EXPECT_EQ(rows[0].substr(0, 4 + 40 + 4), "0,0," + gress + ",yes");
  // Gene 3 at 1 is corrected into the mutant of gene 3 at 0 (gene 12 leaves terrain "2").
  bool marked = false;
  // Searching backwards from position 0 can match only at the start of the row, so a row of gene
  // 13 starting "13,1," does not count. The commas around 3=0 make it a whole field.
  for (const std::string& row : rows)
    marked |= row.rfind("3,1,", 0) == 0 && row.find(",3=0,") != std::string::npos;
  EXPECT_TRUE(marked);
  const std::string json = folder.read("mutants.json");
  EXPECT_NE(json.find("\"rows\": 377"), std::string::npos) << json;
  EXPECT_NE(folder.read("stdout.txt").find("control: s="), std::string::npos);
}

TEST_F(AnalyzeTest, TheSummaryNamesItsFigures) {
  // The genome is given as digits and the opponent as a file, the reverse of the small compete
  // run, so both forms are used on both sides.
  ASSERT_EQ(analyze("compete --genes " + fasterGress +
                    " --against gress.cel --cycles 60 "
                    "--replicates 6 --seed " +
                    std::to_string(seed) + " --json c.json"),
            0)
      << folder.read("stderr.txt");
  const std::string json = folder.read("c.json");
  // The quotes belong to the search: a bare s would be found inside s_low or almost any other
  // word.
  for (const char* key :
       {"\"s\"", "\"s_low\"", "\"s_high\"", "\"censored\"", "\"share\"", "\"share_low\"",
        "\"share_high\"", "\"p_fix\"", "\"p_fix_low\"", "\"p_fix_high\"", "\"unresolved\""}) {
    EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
  }
  EXPECT_NE(folder.read("stdout.txt").find(" s_low="), std::string::npos);
  ASSERT_EQ(analyze("growth --cell gress.cel --cycles 30 --replicates 4 --seed 1 --json g.json"),
            0);
  for (const char* key : {"\"survival\"", "\"survival_low\"", "\"survival_high\"",
                          "\"median_tenth\"", "\"median_half\"", "\"log_growth\""}) {
    EXPECT_NE(folder.read("g.json").find(key), std::string::npos) << key;
  }
}

TEST_F(AnalyzeTest, BadArgumentsAreNamedWithStatus2) {
  struct Case {
    const char* arguments;
    const char* said;
  };
  // Some cases sit just past a limit. Genes run from 1 to 20, so the pair 10,21 is refused, and
  // shards count from 1, so 0/2 is too. A world of 5x9 has 45 positions, one fewer than 46
  // founders. Each side of 5000x5000 is allowed, but the product, 25000000, is above 16777216. The
  // compete case with 10 cycles gives no --window, so it is the default window that is too long.
  const std::vector<Case> cases = {
      {"growth", "exactly one of --genes and --cell"},
      {"growth --genes 00 ", "--genes"},
      {"growth --cell gress.cel --genes 0002020000000000012803020f05080f0f0f0f0f",
       "exactly one of --genes and --cell"},
      {"growth --genes 0000000000000000000000000000000000000000", "no cell"},
      {"growth --cell gress.cel --against gress.cel", "--against is for compete"},
      {"compete --cell gress.cel", "compete needs --against"},
      {"compete --cell gress.cel --against gress.cel --founders 2", "--founders is for growth"},
      {"mutants --cell gress.cel --every 10", "--every is for growth and compete"},
      {"compete --cell gress.cel --against gress.cel --cycles 10", "--window must not exceed"},
      {"mutants --cell gress.cel --shard 3/2", "--shard"},
      {"mutants --cell gress.cel --shard 0/2", "--shard"},
      {"mutants --cell gress.cel --density 0", "--density"},
      {"mutants --cell gress.cel --density 1.5", "--density"},
      {"mutants --cell gress.cel --pairs 10,10", "--pairs"},
      {"mutants --cell gress.cel --pairs 10,21", "--pairs"},
      {"mutants --cell gress.cel --pairs 10,11 --knockouts", "two scans"},
      {"growth --cell gress.cel --knockouts", "--knockouts and --pairs are for mutants"},
      {"growth --cell gress.cel --jobs 0", "--jobs"},
      {"growth --cell gress.cel --size 0x5", "'0x5': ROWSxCOLUMNS with each side 1 to 10000"},
      {"growth --cell gress.cel --size 10001x1", "each side 1 to 10000"},
      {"growth --cell gress.cel --size 5000x5000", "at most 16777216 positions"},
      {"growth --cell gress.cel --size 5x", "--size"},
      {"growth --cell gress.cel --size 5X9", "--size"},
      {"growth --cell gress.cel --size 5x9 --founders 46", "--founders"},
      {"sideways --cell gress.cel", "assay"},
  };
  for (const Case& each : cases) {
    // EXPECT rather than ASSERT, so one wrong case does not hide those after it.
    EXPECT_EQ(analyze(each.arguments), 2) << each.arguments;
    EXPECT_NE(folder.read("stderr.txt").find(each.said), std::string::npos)
        << each.arguments << ": " << folder.read("stderr.txt");
  }
}

// Each assay in a world of each size: its table covers the world's positions, and its summary
// says the size.
TEST_F(AnalyzeTest, EachAssayRunsInAWorldOfAnySize) {
  struct Size {
    const char* text;
    // The product of the two sides in text, written out by hand; keep them in step.
    int positions;
  };
  // Ends in "--size " so that the size's text can be appended directly.
  const std::string common = " --cell gress.cel --cycles 12 --window 4 --replicates 2 --seed " +
                             std::to_string(seed) + " --csv t.csv --json t.json --size ";
  for (const Size size : {Size{"1x1", 1}, Size{"5x9", 45}, Size{"60x60", 3600}}) {
    // As many founders as positions leaves no place empty, which fixes the result checked below.
    std::string growth = "growth --founders " + std::to_string(size.positions);
    growth += common + size.text;
    ASSERT_EQ(analyze(growth), 0) << size.text << ": " << folder.read("stderr.txt");
    // Also fails on an empty table, for which the loop below would check nothing.
    EXPECT_EQ(body("t.csv").substr(0, 2), "1,");
    for (const std::string& row : rows("t.csv"))
      EXPECT_EQ(fields(row)[6], "0") << size.text << ": a world full of founders holds a tenth";
    EXPECT_NE(folder.read("t.json").find("\"size\": \"" + std::string(size.text) + "\""),
              std::string::npos)
        << folder.read("t.json");
    ASSERT_EQ(analyze("compete --against gress.cel" + common + size.text), 0) << size.text;
    // With no --density given, the cells placed for the two sides fill the world: in 5x9 the third
    // and fourth columns add up to 45, in 1x1 to 1.
    for (const std::string& row : rows("t.csv")) {
      const std::vector<std::string> placed = fields(row);
      EXPECT_EQ(std::stoi(placed[2]) + std::stoi(placed[3]), size.positions) << size.text;
    }
    ASSERT_EQ(analyze("mutants --density 0.2" + common + size.text), 0) << size.text;
    // The number of mutants comes from the genome, not the world, so even a single position gives
    // all 377 rows.
    EXPECT_EQ(rows("t.csv").size(), 377u) << size.text;
    EXPECT_NE(folder.read("stdout.txt").find("size=" + std::string(size.text)), std::string::npos);
  }
}

TEST_F(AnalyzeTest, TheClassicSizeIsTheDefault) {
  const std::string classicGiven = " --size " + std::to_string(classicRows) + "x" +
                                   std::to_string(classicColumns) +
                                   " --csv given.csv --json given.json";
  // Growth and competition: a scan's trials are competitions too.
  const std::vector<Small> runs = smallRuns();
  // The first two small runs, the ones that name no size themselves.
  for (const Small& run : {runs[0], runs[1]}) {
    const std::string common = run.arguments + " --seed " + std::to_string(seed);
    ASSERT_EQ(analyze(common + " --csv default.csv --json default.json"), 0) << run.name;
    const std::string defaultOut = folder.read("stdout.txt");
    ASSERT_EQ(analyze(common + classicGiven), 0);
    EXPECT_EQ(folder.read("given.csv"), folder.read("default.csv")) << run.name;
    EXPECT_EQ(folder.read("given.json"), folder.read("default.json")) << run.name;
    EXPECT_EQ(folder.read("stdout.txt"), defaultOut) << run.name;
    // The size is left out of the JSON for the classic world, even when given on the command line;
    // the test above finds it there for other sizes. The default file has the same bytes, so this
    // covers both.
    EXPECT_EQ(folder.read("given.json").find("\"size\""), std::string::npos) << run.name;
  }
}

// A map file gives the terrain of a world of its own shape; one for another world is refused in
// one line that names it.
TEST_F(AnalyzeTest, AMapMustFitTheWorldsSize) {
  std::string rowsOf1;
  for (int row = 0; row < 5; ++row) rowsOf1 += "111111111\r\n";
  folder.make("5x9-of-1.kart", rowsOf1);
  std::string rowsOf5 = rowsOf1;
  // Changes only the digits, so the line ends and the shape stay as they were.
  std::replace(rowsOf5.begin(), rowsOf5.end(), '1', '5');
  folder.make("5x9-of-5.kart", rowsOf5);
  // One unbroken run of digits without line ends, unlike the two maps above.
  folder.make("classic.kart", std::string(classicPositions, '1'));
  struct Case {
    const char* arguments;
    int status;
    const char* said;  // on stdout for a run, on stderr for a refusal
  };
  // The 5x9 map is refused for 9x5 although both have 45 positions, so the shape counts and not
  // just the number. Without --size the world stays classic: a map does not set the size. Refusals
  // have status 1, since the arguments are well formed and it is the file that does not fit.
  const std::vector<Case> cases = {
      {"--size 5x9 --map 5x9-of-5.kart", 0, "survival=0.0 "},
      {"--size 5x9 --map 5x9-of-1.kart", 0, "survival=1.0 "},
      {"--size 5x9 --map classic.kart", 1, "classic.kart: a classic map"},
      {"--size 9x5 --map 5x9-of-1.kart", 1, "5x9-of-1.kart: "},
      {"--map 5x9-of-1.kart", 1, "5x9-of-1.kart: "},
  };
  for (const Case& each : cases) {
    const std::string arguments =
        "growth --cell gress.cel --founders 9 --cycles 10 --replicates 3 "
        "--seed 1 " +
        std::string(each.arguments);
    ASSERT_EQ(analyze(arguments), each.status) << arguments << ": " << folder.read("stderr.txt");
    const std::string said = folder.read(each.status == 0 ? "stdout.txt" : "stderr.txt");
    EXPECT_NE(said.find(each.said), std::string::npos) << arguments << ": " << said;
    if (each.status != 0) {
      // One line end means one line, so a second message or a usage text after the refusal would
      // fail here.
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
  }
}

// Status 1 is for files that cannot be used, against 2 for bad arguments. Each command has a
// single bad path, so the name found in stderr can only come from that one.
TEST_F(AnalyzeTest, AMissingFileIsNamedWithStatus1) {
  EXPECT_EQ(analyze("growth --cell absent.cel --cycles 5"), 1);
  EXPECT_NE(folder.read("stderr.txt").find("absent.cel: failure 53"), std::string::npos)
      << folder.read("stderr.txt");
  EXPECT_EQ(analyze("growth --cell gress.cel --cycles 5 --map nowhere.kart"), 1);
  EXPECT_NE(folder.read("stderr.txt").find("nowhere.kart"), std::string::npos);
  // Here the input is good and the output's folder is missing, so a table that cannot be written
  // fails the run too.
  EXPECT_EQ(analyze("growth --cell gress.cel --cycles 5 --csv no/such/folder.csv"), 1);
  EXPECT_NE(folder.read("stderr.txt").find("no/such/folder.csv"), std::string::npos);
}

}  // namespace
}  // namespace tavo::testing
