// The program's cycle against the reference cycle in bench/, a plain reading of the rules: from
// the same world with the same seeded generator, the two worlds must stay the same, byte for
// byte, cycle after cycle. Every shortcut the program's cycle takes is held to this, in the
// classic world and in worlds of other sizes, with either layout of the records in memory.
//
// The seed comes from TAVO_TEST_SEED when it is set; each case prints the seed it uses. The
// seeds given here keep every classic world alive for the whole run (a single cell can die out
// early); the smallest worlds of other sizes die out in the end, as such worlds do.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/referencecycle.h"
#include "shared/mapfile.h"
#include "simulator/core/engine.h"
#include "simulator/core/operations.h"
#include "simulator/core/statusimage.h"
#include "simulator/interactive/cycle.h"
#include "simulator/runfiles/statusfile.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testseed.h"

namespace tavo {
namespace {

using reference::ReferenceWorld;

constexpr int comparedCycles = 1000;

std::string sourceFile(const std::string& name) {
  return std::string(TAVO_SOURCE_DIR) + "/" + name;
}

// The full, busy world of the benchmarks: a long seeded run of gress.cel.
SavedWorld savedFullWorld() {
  const std::optional<SavedWorld> saved = readStatusFile(sourceFile("bench/data/gress-full.sav"));
  if (!saved) throw std::runtime_error("bench/data/gress-full.sav is no status file");
  return *saved;
}

// The start-up world with gress.cel alone at row 12, column 40: a population still growing.
SavedWorld growingWorld() {
  SavedWorld world;
  world.map = std::string(classicPositions, '1');
  std::fill(world.energy.begin(), world.energy.end(), 255);
  world.cycleNumber = 1;
  world.mutationFrequency = 10;
  world.genes[std::size_t(classicSize.positionAt(12, 40) - 1)] =
      loadCellRecord(sourceFile("examples/gress.cel"));
  return world;
}

// The three example cells on the varied example map, breeding with many mutations, on a map that
// holds terrain the rules leave open: the digits 8 and 9, characters that are no digit, and an end
// 40 positions short, where a starving cell has no terrain to leave behind.
SavedWorld mixedWorld() {
  SavedWorld world;
  world.map = loadMapLine(sourceFile("examples/variert.kart"));
  for (int position = 7; position <= classicPositions; position += 97) {
    world.map[std::size_t(position - 1)] = "89x?"[position % 4];
  }
  world.map.resize(classicPositions - 40);
  std::fill(world.energy.begin(), world.energy.end(), 255);
  world.cycleNumber = 1;
  world.mutationFrequency = 200;
  const struct {
    int row, column;
    const char* file;
  } cells[] = {{12, 40, "examples/gress.cel"},
               {3, 10, "examples/vandrer.cel"},
               {20, 70, "examples/seiglivet.cel"},
               {classicRows, classicColumns, "examples/gress.cel"}};
  for (const auto& cell : cells) {
    world.genes[std::size_t(classicSize.positionAt(cell.row, cell.column) - 1)] =
        loadCellRecord(sourceFile(cell.file));
  }
  return world;
}

// How the program runs its cycle.
enum class Front {
  batch,        // advanceCycle without the census, records in memory
  census,       // advanceCycle with the census (in most cycles), records in memory
  interactive,  // the interactive front end: database in its files, map drawn, census and log on
};

// What the operator does between two cycles, to the program's world and to the reference's
// alike: the changes that the program's bookkeeping must notice.
using BetweenCycles = void (*)(int cyclesDone, World& world, ReferenceWorld& reference);

void noChanges(int, World&, ReferenceWorld&) {}

// C (a new cell), K (a new map), M (the mutation frequency) and H (a whole saved world, whose
// generator a seeded run takes), at cycles of their own.
void operatorChanges(int cyclesDone, World& world, ReferenceWorld& reference) {
  if (cyclesDone == 150 || cyclesDone == 151) {
    // Cells over living ones and on empty places, as C writes them.
    const GeneRecord genes = loadCellRecord(sourceFile("examples/vandrer.cel"));
    for (const int position :
         {1, 2, classicSize.positionAt(2, 1), classicPositions, classicSize.positionAt(12, 40),
          classicSize.positionAt(5, 5) + cyclesDone}) {
      placeCell(world, position, genes);
      reference.nextGeneration[std::size_t(position - 1)] = genes;
      reference.currentGeneration[std::size_t(position - 1)] = genes;
    }
  }
  if (cyclesDone == 300) {
    setTerrain(world, loadMapLine(sourceFile("examples/variert.kart")));
    reference.map = world.map;
  }
  if (cyclesDone == 400) {
    setMutationFrequency(world, 120);
    reference.mutationFrequency = 120;
  }
  if (cyclesDone == 600) {
    const SavedWorld saved = savedFullWorld();
    applySavedWorld(world, saved);
    RandomSource random =
        saved.generator ? RandomSource::resumed(*saved.generator) : std::move(reference.random);
    reference = reference::referenceWorldOf(saved, std::move(random));
  }
}

// How a batch front keeps its records in memory: laid out as the gene database's (a classic
// world as the interactive program has it in its files), or compact, as batch runs do.
enum class Records { database, compact };

struct Case {
  const char* name;
  SavedWorld (*world)();
  Front front;
  std::uint64_t seed;
  BetweenCycles between = noChanges;
  Records records = Records::database;
};

WorldSize sizeOf(const ReferenceWorld& reference) { return {reference.rows, reference.columns}; }

std::string positionText(const ReferenceWorld& reference, int position) {
  return "position " + std::to_string(position) + " (row " +
         std::to_string(sizeOf(reference).rowOf(position)) + ", column " +
         std::to_string(sizeOf(reference).columnOf(position)) + ")";
}

std::string bytesText(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  for (std::size_t k = 0; k < count; ++k) text += (k == 0 ? "" : " ") + std::to_string(bytes[k]);
  return text;
}

std::string recordDifference(const GeneStore& store, const char* generation,
                             const ReferenceWorld& reference) {
  for (int position = 1; position <= sizeOf(reference).positions(); ++position) {
    const GeneRecord& expected = reference.currentGeneration[std::size_t(position - 1)];
    if (store.storedLength(position) != geneCount ||
        std::memcmp(store.genes(position), expected.data(), geneCount) != 0) {
      return std::string(generation) + " record of " + positionText(reference, position) +
             ": length " + std::to_string(store.storedLength(position)) + ", genes " +
             bytesText(store.genes(position), geneCount) + "; the reference has " +
             bytesText(expected.data(), geneCount);
    }
  }
  return {};
}

// The first thing in which the program's world differs from the reference's; empty when none.
std::string differenceOf(const World& world, const ReferenceWorld& reference) {
  if (world.cycleNumber != reference.cycleNumber) {
    return "cycle number " + std::to_string(world.cycleNumber) + ", the reference " +
           std::to_string(reference.cycleNumber);
  }
  if (world.map != reference.map) {
    std::size_t n = 0;
    while (n < world.map.size() && n < reference.map.size() && world.map[n] == reference.map[n])
      ++n;
    return "map at " + positionText(reference, int(n) + 1) + " (lengths " +
           std::to_string(world.map.size()) + " and " + std::to_string(reference.map.size()) + ")";
  }
  for (int position = 1; position <= sizeOf(reference).positions(); ++position) {
    const auto index = std::size_t(position - 1);
    if (world.energy[index] != reference.energy[index]) {
      return "energy at " + positionText(reference, position) + ": " +
             std::to_string(world.energy[index]) + ", the reference " +
             std::to_string(reference.energy[index]);
    }
  }
  // Between cycles both generations hold the same records.
  if (std::string d = recordDifference(world.currentGeneration, "current", reference); !d.empty())
    return d;
  if (std::string d = recordDifference(world.nextGeneration, "next", reference); !d.empty())
    return d;
  if (world.random.generator() != reference.random.generator()) return "the generator's state";
  return {};
}

int individualsOf(const ReferenceWorld& reference) {
  int count = 0;
  for (int position = 1; position <= sizeOf(reference).positions(); ++position)
    count += reference::geneSum(reference, position) != 0;
  return count;
}

// The census counted the plain way: every distinct non-empty record, every terrain value.
StatisticsRecord statisticsOf(const ReferenceWorld& reference) {
  StatisticsRecord record;
  record.cycleNumber = reference.cycleNumber;
  record.individuals = individualsOf(reference);
  record.mutationFrequency = reference.mutationFrequency;
  for (int position = 1; position <= sizeOf(reference).positions(); ++position) {
    const int value = terrainValue(reference.map, position);
    if (value <= 7) record.terrainCounts[std::size_t(value)] += 1;
  }
  std::set<GeneRecord> species;
  for (const GeneRecord& genes : reference.currentGeneration) {
    if (genes != GeneRecord{}) species.insert(genes);
  }
  record.species = std::int32_t(species.size());
  return record;
}

std::string statisticsDifference(const StatisticsRecord& program,
                                 const StatisticsRecord& expected) {
  std::string programText;
  std::string expectedText;
  appendStatisticsRecord(programText, program);
  appendStatisticsRecord(expectedText, expected);
  if (programText == expectedText) return {};
  return "statistics record\n" + programText + "the plain count gives\n" + expectedText;
}

// What the cells did in the cycles compared: positions that came to hold a cell, and positions
// that lost theirs.
struct Turnover {
  int births = 0;
  int deaths = 0;
};

// The program's world and the reference's, cycle after cycle from the same start, compared after
// every cycle; `sim` runs the interactive front end's cycles on `world`, its own.
Turnover runSideBySide(Front front, Simulator& sim, World& world, ReferenceWorld& reference,
                       int cycles, BetweenCycles between) {
  Turnover turnover;
  EXPECT_EQ(differenceOf(world, reference), "") << "before the first cycle";
  for (int cycle = 1; cycle <= cycles && !::testing::Test::HasFailure(); ++cycle) {
    between(cycle - 1, world, reference);
    // For a while the census comes only every tenth cycle, as with --log-every 10 or the log
    // switched off and on: what the census keeps between cycles must follow the cycles it missed.
    const bool counted = cycle < 200 || cycle >= 260 || cycle % 10 == 0;
    std::optional<StatisticsRecord> statistics;
    switch (front) {
      case Front::batch: advanceCycle(world, Census::skip); break;
      case Front::census:
        statistics = advanceCycle(world, counted ? Census::take : Census::skip).statistics;
        break;
      case Front::interactive:
        sim.statistics.on = counted;
        runCycle(sim);
        break;
    }
    const std::vector<GeneRecord> before = reference.currentGeneration;
    reference::runReferenceCycle(reference);
    for (std::size_t k = 0; k < before.size(); ++k) {
      const bool held = before[k] != GeneRecord{};
      const bool holds = reference.currentGeneration[k] != GeneRecord{};
      turnover.births += !held && holds;
      turnover.deaths += held && !holds;
    }
    EXPECT_EQ(differenceOf(world, reference), "") << "after " << cycle << " cycles";
    EXPECT_EQ(world.individualCount, individualsOf(reference)) << "after " << cycle << " cycles";
    if (statistics) {
      EXPECT_EQ(statisticsDifference(*statistics, statisticsOf(reference)), "")
          << "after " << cycle << " cycles";
    }
    if (front == Front::interactive && counted) {
      EXPECT_EQ(world.speciesCount, statisticsOf(reference).species)
          << "after " << cycle << " cycles";
    }
  }
  std::printf("after %d cycles: %d individuals, %d births, %d deaths\n", cycles,
              individualsOf(reference), turnover.births, turnover.deaths);
  return turnover;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ReferenceTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReferenceTest, ProgramCycleMatchesTheReferenceByteForByte) {
  const Case& c = GetParam();
  std::printf("%s: ", c.name);
  const std::uint64_t seed = testing::testSeed(c.seed);
  SCOPED_TRACE(testing::seedText(seed));
  const SavedWorld saved = c.world();

  testing::TempFolder folder(c.front == Front::interactive ? testing::MakeCurrent::yes
                                                           : testing::MakeCurrent::no);
  Simulator sim;
  World batchWorld;
  World& world = c.front == Front::interactive ? sim.world : batchWorld;
  if (c.front == Front::interactive) {
    openGeneDatabase(world);
    clearGeneDatabase(world);
    sim.statistics.on = true;
    sim.statistics.writer = PosixFile(folder.file("stat.log"), OpenMode::appendCreate);
  } else if (c.records == Records::compact) {
    useCompactGenerations(world);
  } else {
    useMemoryDatabase(world);
  }
  applySavedWorld(world, saved);
  world.random = RandomSource::seeded(seed);
  if (world.cycleNumber == 0) world.cycleNumber = 1;
  world.individualCount = countIndividuals(world);
  ReferenceWorld reference = reference::referenceWorldOf(saved, RandomSource::seeded(seed));
  runSideBySide(c.front, sim, world, reference, comparedCycles, c.between);
}

const Case cases[] = {
    {"full world, batch cycle", savedFullWorld, Front::batch, 1},
    {"full world, census taken", savedFullWorld, Front::census, 2},
    {"full world, compact records, batch cycle", savedFullWorld, Front::batch, 9, noChanges,
     Records::compact},
    {"mixed terrain, compact records, census taken", mixedWorld, Front::census, 10, operatorChanges,
     Records::compact},
    {"full world, interactive front end", savedFullWorld, Front::interactive, 3},
    {"growing world, batch cycle", growingWorld, Front::batch, 1},
    {"growing world, census taken", growingWorld, Front::census, 5},
    {"mixed terrain and many mutations", mixedWorld, Front::census, 6},
    {"operator's changes between cycles, census taken", growingWorld, Front::census, 7,
     operatorChanges},
    {"operator's changes between cycles, interactive", growingWorld, Front::interactive, 8,
     operatorChanges},
};

// Worlds of other sizes, their records compact as batch runs keep them.
struct SizedCase {
  const char* name;
  WorldSize size;
  Front front;
  std::uint64_t seed;
  int cycles;
};

// The start of a world of `size`: patches of the terrain the example cells live on among
// terrain some of them cannot bear (8 and 9 and characters that are no digit among it),
// energies spread out so that the cells do not all starve at once, and the three example cells
// at every third position, breeding with many mutations.
ReferenceWorld sizedStart(WorldSize size) {
  ReferenceWorld world(size.rows, size.columns);
  const std::string terrains = "1121312410521637";
  const GeneRecord cells[] = {loadCellRecord(sourceFile("examples/gress.cel")),
                              loadCellRecord(sourceFile("examples/vandrer.cel")),
                              loadCellRecord(sourceFile("examples/seiglivet.cel"))};
  for (int position = 1; position <= size.positions(); ++position) {
    const auto index = std::size_t(position - 1);
    const int patch = (size.rowOf(position) - 1) / 2 + (size.columnOf(position) - 1) / 3;
    world.map[index] =
        position % 41 == 0 ? "89x"[position % 3] : terrains[std::size_t(patch) % terrains.size()];
    world.energy[index] = std::uint8_t(1 + position * 97 % 255);
    if (position % 3 == 1) {
      world.currentGeneration[index] = cells[position / 3 % 3];
      world.nextGeneration[index] = cells[position / 3 % 3];
    }
  }
  world.mutationFrequency = 150;
  return world;
}

// The program's world as the reference's stands: its terrain, energies, cells, mutation
// frequency and cycle number.
void startLike(World& world, const ReferenceWorld& reference) {
  useCompactGenerations(world);
  setTerrain(world, reference.map);
  world.energy = reference.energy;
  for (int position = 1; position <= sizeOf(reference).positions(); ++position)
    placeCell(world, position, reference.currentGeneration[std::size_t(position - 1)]);
  setMutationFrequency(world, reference.mutationFrequency);
  world.cycleNumber = reference.cycleNumber;
  world.individualCount = countIndividuals(world);
}

void PrintTo(const SizedCase& c, std::ostream* out) { *out << c.name; }

class SizedReferenceTest : public ::testing::TestWithParam<SizedCase> {};

TEST_P(SizedReferenceTest, ProgramCycleMatchesTheReferenceByteForByte) {
  const SizedCase& c = GetParam();
  std::printf("%s: ", c.name);
  const std::uint64_t seed = testing::testSeed(c.seed);
  SCOPED_TRACE(testing::seedText(seed));
  ReferenceWorld reference = sizedStart(c.size);
  reference.random = RandomSource::seeded(seed);
  Simulator sim;  // no interactive cycles: the interactive program's world is classic
  World world(c.size);
  startLike(world, reference);
  world.random = RandomSource::seeded(seed);
  const Turnover turnover = runSideBySide(c.front, sim, world, reference, c.cycles, noChanges);
  EXPECT_GT(turnover.deaths, 0);
  if (c.size.positions() > 1) {
    EXPECT_GT(turnover.births, 0);
  }
}

const SizedCase sizedCases[] = {
    {"1 x 1", {1, 1}, Front::census, 11, 1000},
    {"1 x 7", {1, 7}, Front::batch, 35, 1000},
    {"7 x 1", {7, 1}, Front::census, 27, 1000},
    {"2 x 2", {2, 2}, Front::batch, 31, 1000},
    {"5 x 9", {5, 9}, Front::census, 9, 1000},
    {"100 x 100", {100, 100}, Front::census, 16, 300},
    {"3 x 800", {3, 800}, Front::batch, 17, 500},
    {"1 x 10000, the longest side", {1, largestSide}, Front::census, 18, 200},
};

template <typename C>
std::string caseName(const ::testing::TestParamInfo<C>& info) {
  std::string name;
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Worlds, ReferenceTest, ::testing::ValuesIn(cases), caseName<Case>);
INSTANTIATE_TEST_SUITE_P(Sizes, SizedReferenceTest, ::testing::ValuesIn(sizedCases),
                         caseName<SizedCase>);

}  // namespace
}  // namespace tavo
