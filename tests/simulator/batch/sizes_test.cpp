// `tavo batch --size`: worlds of other sizes than the classic one, as scripts run them. The size
// bounds what the command line and the events file may place, the map files it takes and its
// statistics log; its outputs count its own positions.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shared/numbers.h"
#include "shared/worldsize.h"
#include "tests/simulator/batch/batchtest.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

// A map of `rows` lines of `columns` digits, all `digit`.
std::string mapOf(int rows, int columns, char digit = '1') {
  std::string map;
  for (int row = 0; row < rows; ++row) map += std::string(std::size_t(columns), digit) + "\n";
  return map;
}

// The CSV table's rows under its header, each split at its commas.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, ',')) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

std::vector<std::string> csvHeader(const std::string& text) {
  std::vector<std::string> fields;
  std::istringstream parts(text.substr(0, text.find('\n')));
  std::string field;
  while (std::getline(parts, field, ',')) fields.push_back(field);
  return fields;
}

std::size_t columnNamed(const std::vector<std::string>& header, const std::string& name) {
  return std::size_t(std::find(header.begin(), header.end(), name) - header.begin());
}

// The classic world's size and its map's length, as the messages say them.
const std::string classic = worldSizeText(classicSize);
const std::string classicLine = "a line of " + std::to_string(classicPositions);

const std::string sizeBounds =
    "ROWSxCOLUMNS with each side 1 to 10000 and at most 16777216 positions";

TEST_F(BatchTest, ASizeOutsideTheBoundsIsOneLineSayingThem) {
  for (const char* size : {"0x5", "5x0", "10001x1", "1x10001", "4097x4096", "10000x1678", "5X9",
                           "5x9x1", "x9", "5x", "05x9", "-5x9", "5,9", "5 x 9", "big"}) {
    const Finished run = tavo(std::string("batch --cycles 1 --size '") + size + "'");
    EXPECT_EQ(run.status, 2) << size;
    EXPECT_EQ(run.err, std::string("tavo: invalid value for --size: '") + size +
                           "': " + sizeBounds + "\nTry 'tavo batch --help' for more information.\n")
        << size;
    EXPECT_EQ(run.out, "") << size;
  }
  const Finished twice = tavo("batch --cycles 1 --size 5x9 --size 6x9");
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("--size is given more than once"), std::string::npos) << twice.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 3) << "nothing written";
}

// The cells of the command line and of the events file lie within the world, by its own bounds.
TEST_F(BatchTest, APositionBeyondTheWorldIsRefusedBeforeTheRun) {
  folder.make("beyond.ev",
              "# a cell beyond the world\n0 cell 3,5 gress.cel\n5 cell 6,1 gress.cel\n");
  folder.make("within.ev", "0 cell 5,9 gress.cel\n");
  const Finished cell = tavo("batch --cycles 3 --size 5x9 --cell 6,1=gress.cel --save w.sav");
  EXPECT_EQ(cell.status, 2);
  EXPECT_NE(cell.err.find("invalid value for --cell: '6,1=gress.cel'"), std::string::npos)
      << cell.err;
  const Finished middle = tavo("batch --cycles 3 --size 5x9 --cell 12,40=gress.cel");
  EXPECT_EQ(middle.status, 2) << middle.err;
  const Finished events = tavo("batch --cycles 3 --size 5x9 --events beyond.ev --save w.sav");
  EXPECT_EQ(events.status, 2);
  EXPECT_EQ(events.err,
            "tavo batch: beyond.ev:3: a position is ROW,COL with ROW 1 to 5 and COL 1 to 9, not "
            "\"6,1\"\n");
  EXPECT_FALSE(folder.exists("w.sav")) << "nothing written";
  // The same places in a world that holds them.
  EXPECT_EQ(tavo("batch --cycles 3 --size 5x9 --events within.ev --cell 1,1=gress.cel").status, 0);
  EXPECT_EQ(tavo("batch --cycles 3 --size 6x9 --events beyond.ev --quiet").status, 0);
}

// A map fits the world: rows of digits for a world of another size, the classic form (or its
// rows) for the classic world. What does not fit is one line naming the file and both shapes.
TEST_F(BatchTest, AMapThatDoesNotFitTheWorldIsOneLineNamingBoth) {
  folder.make("small.map", mapOf(5, 9, '2'));
  folder.make("short.map", mapOf(4, 9));
  folder.make("letter.map", "111111111\n111111111\n1111x1111\n111111111\n111111111\n");
  folder.make("rows.map", mapOf(classicRows, classicColumns, '3'));
  folder.make("small.ev", "2 map variert.kart\n");
  const struct {
    const char* arguments;
    std::string message;
  } cases[] = {
      {"--size 5x9 --map variert.kart", "tavo batch: variert.kart: a classic map (" + classicLine +
                                            "); a world of 5x9 takes 5 lines of 9 digits\n"},
      {"--size 5x9 --map short.map",
       "tavo batch: short.map: a map of 4 lines of 9 characters; a world of 5x9 takes 5 lines of "
       "9 digits\n"},
      {"--size 5x9 --map letter.map",
       "tavo batch: letter.map: line 3, column 5 holds 'x', not a digit 0 to 9\n"},
      {"--map small.map", "tavo batch: small.map: a map of 5 lines of 9 characters; a world of " +
                              classic + " takes a classic map (" + classicLine + ") or " +
                              std::to_string(classicRows) + " lines of " +
                              std::to_string(classicColumns) + " digits\n"},
      {"--size 5x8 --map small.map",
       "tavo batch: small.map: a map of 5 lines of 9 characters; a world of 5x8 takes 5 lines of "
       "8 digits\n"},
  };
  for (const auto& c : cases) {
    const Finished run = tavo(std::string("batch --cycles 3 --save w.sav ") + c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.err, c.message) << c.arguments;
    EXPECT_FALSE(folder.exists("w.sav")) << c.arguments;
  }
  // A map an event sets must fit as well: the run ends there, saying so.
  const Finished event =
      tavo("batch --cycles 5 --size 5x9 --events small.ev --cell 3,5=gress.cel --quiet");
  EXPECT_EQ(event.status, 1);
  EXPECT_NE(event.err.find("variert.kart: a classic map (" + classicLine + "); a world of 5x9"),
            std::string::npos)
      << event.err;
  // What fits runs; the classic world's rows are its map as its classic form is.
  ASSERT_EQ(tavo("batch --cycles 1 --size 5x9 --map small.map --csv small.csv").status, 0);
  EXPECT_EQ(csvRows(folder.read("small.csv")).size(), 1u);
  ASSERT_EQ(tavo("batch --cycles 2 --seed 4 --map rows.map --csv rows.csv").status, 0);
  folder.make("rows.kart", std::string(classicPositions, '3'));
  ASSERT_EQ(tavo("batch --cycles 2 --seed 4 --map rows.kart --csv kart.csv").status, 0);
  EXPECT_EQ(folder.read("rows.csv"), folder.read("kart.csv"));
}

// The statistics log's counts are 16-bit: a world of more positions refuses it at the start,
// pointing to --csv, on the command line and in an events file alike.
TEST_F(BatchTest, AWorldTooLargeForTheStatisticsLogRefusesItNamingCsv) {
  folder.make("log.ev", "# switched on later\n10 log late.log\n");
  const std::string refusal =
      "the statistics log counts to 32767: a world of more positions has none; --csv writes its "
      "records\n";
  const Finished log = tavo("batch --cycles 3 --size 182x181 --log big.log --csv big.csv");
  EXPECT_EQ(log.status, 2);
  EXPECT_EQ(log.err, "tavo batch: --log: " + refusal);
  const Finished event = tavo("batch --cycles 3 --size 200x200 --events log.ev --csv big.csv");
  EXPECT_EQ(event.status, 2);
  EXPECT_EQ(event.err, "tavo batch: log.ev:2: " + refusal);
  EXPECT_FALSE(folder.exists("big.log"));
  EXPECT_FALSE(folder.exists("big.csv")) << "nothing written before the refusal";
  // 181 x 181 = 32761 positions: the log counts them all.
  const Finished largest = tavo("batch --cycles 2 --size 181x181 --log most.log --quiet");
  EXPECT_EQ(largest.status, 0) << largest.err;
  const std::string most = folder.read("most.log");
  EXPECT_EQ(std::count(most.begin(), most.end(), '\n'), 2 * 12) << "a record for every cycle";
}

// The sum of the terrain columns of every CSV row: the world's positions.
void expectTerrainCountsSumTo(const std::string& csv, int positions) {
  const std::vector<std::string> header = csvHeader(csv);
  const std::size_t first = columnNamed(header, "terrain0");
  for (const std::vector<std::string>& row : csvRows(csv)) {
    long sum = 0;
    for (std::size_t k = first; k < first + 8; ++k) sum += std::stol(row.at(k));
    EXPECT_EQ(sum, positions) << row.front();
  }
}

std::string lastField(const std::string& csv, const std::string& name) {
  return csvRows(csv).back().at(columnNamed(csvHeader(csv), name));
}

std::string summaryField(const std::string& out, const std::string& name) {
  std::smatch found;
  if (!std::regex_search(out, found, std::regex(name + "=([0-9]+)"))) return "";
  return found[1].str();
}

// Every output of a run, each named with `prefix`.
std::string outputsNamed(const std::string& prefix) {
  return " --seed 7 --quiet --csv " + prefix + "run.csv --population " + prefix +
         "population.csv --phylogeny " + prefix + "phylogeny.csv --newick " + prefix +
         "tree.nwk --diversity " + prefix + "diversity.csv --abundance " + prefix + "abundance.csv";
}
const std::string outputs = outputsNamed("");
const std::vector<std::string> outputNames = {"run.csv",  "population.csv", "phylogeny.csv",
                                              "tree.nwk", "diversity.csv",  "abundance.csv"};

// A seeded run of a small world gives the same files every time, and every file counts the
// world's own positions: the terrain of its 45, cells within its 5 rows and 9 columns.
TEST_F(BatchTest, ASeededRunOfASmallWorldRepeatsAndCountsItsPositions) {
  const std::string world = "batch --cycles 60 --size 5x9 --cell 3,5=gress.cel";
  const Finished first = tavo(world + outputsNamed("first-"));
  const Finished again = tavo(world + outputsNamed("again-"));
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out.substr(first.out.find("individuals")),
            again.out.substr(again.out.find("individuals")));
  for (const std::string& name : outputNames)
    EXPECT_EQ(folder.read("first-" + name), folder.read("again-" + name)) << name;
  const std::string csv = folder.read("first-run.csv");
  EXPECT_EQ(csvRows(csv).size(), 60u);
  expectTerrainCountsSumTo(csv, 45);
  const std::string individuals = summaryField(first.out, "individuals");
  EXPECT_EQ(lastField(csv, "individuals"), individuals);
  EXPECT_EQ(lastField(folder.read("first-diversity.csv"), "individuals"), individuals);
  const std::vector<std::vector<std::string>> cells = csvRows(folder.read("first-population.csv"));
  EXPECT_EQ(std::to_string(cells.size()), individuals);
  for (const std::vector<std::string>& cell : cells) {
    EXPECT_GE(std::stoi(cell.at(0)), 1);
    EXPECT_LE(std::stoi(cell.at(0)), 5);
    EXPECT_GE(std::stoi(cell.at(1)), 1);
    EXPECT_LE(std::stoi(cell.at(1)), 9);
  }
  // The viewer's files draw the world's own rows and columns, two bytes a position.
  ASSERT_EQ(tavo(world + " --seed 7 --quiet --watch seen").status, 0);
  const std::string state = folder.read("seen/state.json");
  EXPECT_NE(state.find("\"rows\":5,\"columns\":9"), std::string::npos) << state;
  EXPECT_EQ(folder.read("seen/map.bin").size(), 2u * 45);
}

// One position: a cell with no neighbour lives on alone and never has a child.
TEST_F(BatchTest, AWorldOfOnePositionHoldsOneCell) {
  const Finished run =
      tavo("batch --cycles 20 --size 1x1 --cell 1,1=gress.cel" + outputs + " --mutation 0");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string csv = folder.read("run.csv");
  expectTerrainCountsSumTo(csv, 1);
  for (const std::vector<std::string>& row : csvRows(csv)) EXPECT_LE(std::stoi(row.at(1)), 1);
  const std::vector<std::vector<std::string>> cells = csvRows(folder.read("population.csv"));
  for (const std::vector<std::string>& cell : cells) {
    EXPECT_EQ(cell.at(0), "1");
    EXPECT_EQ(cell.at(1), "1");
  }
  EXPECT_EQ(csvRows(folder.read("phylogeny.csv")).size(), 1u) << "no child, no new taxon";
}

// A world of 90,000 positions: counts beyond 16 bits in every output that counts.
TEST_F(BatchTest, ALargeWorldCountsBeyondSixteenBits) {
  std::string cells;
  for (const int row : {50, 150, 250})
    for (const int column : {50, 150, 250})
      cells += " --cell " + std::to_string(row) + "," + std::to_string(column) + "=gress.cel";
  const Finished run = tavo("batch --cycles 120 --size 300x300" + cells + outputs);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string csv = folder.read("run.csv");
  expectTerrainCountsSumTo(csv, 90000);
  const std::string individuals = summaryField(run.out, "individuals");
  EXPECT_GT(std::stoi(individuals), 32767);
  EXPECT_EQ(lastField(csv, "individuals"), individuals);
  EXPECT_EQ(lastField(csv, "species"), summaryField(run.out, "species"));
  EXPECT_EQ(lastField(folder.read("diversity.csv"), "individuals"), individuals);
  const std::vector<std::vector<std::string>> population = csvRows(folder.read("population.csv"));
  EXPECT_EQ(std::to_string(population.size()), individuals);
  long living = 0;
  for (const std::vector<std::string>& taxon : csvRows(folder.read("phylogeny.csv")))
    living += std::stol(taxon.at(4));
  EXPECT_EQ(std::to_string(living), individuals) << "the living taxa hold every cell";
  long lastCycleCells = 0;
  const std::string lastCycle = csvRows(csv).back().front();
  for (const std::vector<std::string>& row : csvRows(folder.read("abundance.csv")))
    if (row.front() == lastCycle) lastCycleCells += std::stol(row.at(4));
  EXPECT_EQ(std::to_string(lastCycleCells), individuals);
  const std::string tree = folder.read("tree.nwk");
  EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n'), 9) << "a tree for each founder";
}

// A status file holds its world's size: a --size that is another is refused before the run, and
// a cell placed after --load must lie in the loaded world.
TEST_F(BatchTest, ALoadedWorldKeepsItsSize) {
  ASSERT_EQ(tavo("batch --cycles 2 --seed 1 --cell 12,40=gress.cel --save classic.sav").status, 0);
  const Finished other = tavo("batch --cycles 2 --load classic.sav --size 5x9 --csv x.csv");
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(other.err,
            "tavo batch: classic.sav: a world of " + classic + ", not the 5x9 of --size\n");
  EXPECT_FALSE(folder.exists("x.csv"));
  const Finished beyond = tavo("batch --cycles 2 --load classic.sav --cell 30,5=gress.cel");
  EXPECT_EQ(beyond.status, 2);
  EXPECT_EQ(beyond.err, "tavo batch: --cell: 30,5 lies beyond the loaded world: ROW 1 to " +
                            std::to_string(classicRows) + " and COL 1 to " +
                            std::to_string(classicColumns) + "\n");
  EXPECT_EQ(tavo("batch --cycles 2 --load classic.sav --size " + classic + " --quiet").status, 0);
  // A file that holds no world is said to be none, whatever --size or --cell ask of it.
  folder.make("short.sav", std::string(1000, 'x'));
  for (const char* asks : {"--size 5x9", "--cell 30,5=gress.cel"}) {
    const Finished none = tavo(std::string("batch --cycles 2 --load short.sav ") + asks);
    EXPECT_EQ(none.status, 1) << asks;
    EXPECT_EQ(none.err, "tavo batch: short.sav: not a valid status file\n") << asks;
  }
}

// A world of another size saved and loaded again goes on as if it had never stopped: its
// checkpoint holds its size, its generator, its lineage and its events.
TEST_F(BatchTest, ASizedRunResumedFromItsCheckpointContinuesExactly) {
  folder.make("plan.ev",
              "50 mutation 40\n200 cell 7,11 gress.cel\n0:100:end save snap-{cycle}.sav\n");
  const std::string world = "--size 7x11 --seed 3 --cell 4,6=gress.cel --events plan.ev --quiet";
  ASSERT_EQ(tavo("batch --cycles 300 " + world + " --csv whole.csv --phylogeny whole.ph").status,
            0);
  ASSERT_EQ(tavo("batch --cycles 120 " + world +
                 " --csv parts.csv --phylogeny half.ph --save "
                 "half.sav")
                .status,
            0);
  const Finished rest = tavo(
      "batch --cycles 180 --load half.sav --events plan.ev --csv parts.csv "
      "--append --phylogeny parts.ph --quiet");
  ASSERT_EQ(rest.status, 0) << rest.err;
  EXPECT_NE(rest.out.find("seed=resumed"), std::string::npos) << rest.out;
  EXPECT_EQ(folder.read("parts.csv"), folder.read("whole.csv"));
  EXPECT_EQ(folder.read("parts.ph"), folder.read("whole.ph"));
  expectTerrainCountsSumTo(folder.read("whole.csv"), 77);
  // Its size goes with it: another --size is refused, its own is taken, and a classic run's
  // load event that meets it ends the run naming the file.
  const Finished other = tavo("batch --cycles 2 --load half.sav --size 5x9 --csv x.csv");
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(other.err, "tavo batch: half.sav: a world of 7x11, not the 5x9 of --size\n");
  EXPECT_FALSE(folder.exists("x.csv"));
  EXPECT_EQ(
      tavo("batch --cycles 2 --load half.sav --size 7x11 --cell 7,11=gress.cel --quiet").status, 0);
  const Finished beyond = tavo("batch --cycles 2 --load half.sav --cell 8,1=gress.cel");
  EXPECT_EQ(beyond.status, 2);
  EXPECT_EQ(beyond.err,
            "tavo batch: --cell: 8,1 lies beyond the loaded world: ROW 1 to 7 and COL 1 to 11\n");
  folder.make("classic.ev", "3 load half.sav\n");
  const Finished event =
      tavo("batch --cycles 5 --events classic.ev --cell 12,40=gress.cel --quiet");
  EXPECT_EQ(event.status, 1);
  EXPECT_NE(event.err.find("half.sav: a world of 7x11; this one is " + classic), std::string::npos)
      << event.err;
}

}  // namespace
}  // namespace tavo::testing
