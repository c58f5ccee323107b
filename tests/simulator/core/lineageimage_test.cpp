// The lineage as a saved world holds it, and back.

#include "simulator/core/lineageimage.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "shared/littleendian.h"
#include "simulator/core/engine.h"
#include "simulator/core/lineage.h"
#include "simulator/core/lineagetext.h"
#include "tests/simulator/core/birthtrace.h"
#include "tests/support/testseed.h"

namespace tavo {
namespace {

const GeneRecord& grass = testing::grassGenes;

// A world of some cycles that keeps its lineage as `kept` says.
World grownWorld(std::uint64_t seed, TaxaKept kept) {
  // The lineage starts before the two cells are placed, so it follows them from their placing on.
  // The same seed gives the same run whichever taxa are kept.
  World world = testing::seededWorld(seed, 40);
  startLineage(world, kept);
  for (const int position : {300, 1500}) testing::putCell(world, position, grass);
  for (int cycle = 0; cycle < 120; ++cycle) advanceCycle(world, Census::skip);
  return world;
}

// Joins the three texts written from a lineage, so one comparison covers them all.
std::string filesOf(const Lineage& lineage, double cycle) {
  std::string text = phylogenyCsv(lineage) + newickText(lineage);
  appendDiversityRow(text, lineage, cycle);
  return text;
}

TEST(LineageImage, ALineageReadBackWritesTheSameFiles) {
  const std::uint64_t seed = testing::freshTestSeed();
  SCOPED_TRACE(testing::seedText(seed));
  World all = grownWorld(seed, TaxaKept::all);
  World ancestry = grownWorld(seed, TaxaKept::ancestry);
  // The last case reads a full lineage back as ancestry only. It must equal the one that kept just
  // the ancestry during the same run, so dropping taxa on reading has to give what dropping them
  // along the way gave.
  const struct {
    const char* name;
    const World& world;
    TaxaKept kept;
    const World& expected;
  } cases[] = {
      {"all as all", all, TaxaKept::all, all},
      {"ancestry as ancestry", ancestry, TaxaKept::ancestry, ancestry},
      {"all as ancestry", all, TaxaKept::ancestry, ancestry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = encodeLineage(*c.world.lineage);
    const std::optional<Lineage> read = decodeLineage(bytes, c.world.currentGeneration, c.kept);
    ASSERT_TRUE(read);
    // Both sides get the same cycle number, so the diversity rows can differ only through the
    // lineages.
    EXPECT_EQ(filesOf(*read, 121), filesOf(*c.expected.lineage, 121));
    // Compared on its own because taxa born after the load take their ids from it.
    EXPECT_EQ(read->nextId, c.expected.lineage->nextId);
  }
}

TEST(LineageImage, BytesThatAreNoLineageOfTheWorldAreRefused) {
  World world = grownWorld(7, TaxaKept::ancestry);
  const std::vector<std::uint8_t> good = encodeLineage(*world.lineage);
  ASSERT_TRUE(decodeLineage(good, world.currentGeneration, TaxaKept::ancestry));
  // The image ends in one 8-byte word for each position, so this is the offset of that table.
  const std::size_t positions = good.size() - classicPositions * 8;
  // Changes one word in a copy of the good image, so each case has a single reason to be refused.
  const auto withWord = [&](std::size_t offset, std::uint64_t value) {
    std::vector<std::uint8_t> bytes = good;
    putLittleEndian(bytes.data() + offset, value);
    return bytes;
  };
  // A head of 16 bytes, the next id and the number of taxa, comes first; the origin time lies 16
  // bytes into a taxon, after its ancestor.
  constexpr std::size_t originAt = 16 + 16;  // the first taxon's origin time
  // The first position with a cell and, below, the first without one. The table must name a taxon
  // for the one and 0 for the other, and two cases break this each way.
  int occupied = 1;
  while (!world.currentGeneration.anyGene(occupied)) ++occupied;
  int empty = 1;
  while (world.currentGeneration.anyGene(empty)) ++empty;
  // The largest count of taxa would wrap if multiplied by a taxon's size, so it has to be held
  // against the bytes present. 2^53 is one more than the largest cycle number. Infinity is the
  // time of a taxon still living, which no origin can have.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"cut short", {good.begin(), good.end() - 1}},
      {"a byte too many",
       [&] {
         auto bytes = good;
         bytes.push_back(0);
         return bytes;
       }()},
      {"more taxa than bytes", withWord(8, ~std::uint64_t{0})},
      {"an ancestor not before it", withWord(16 + 8, 1u << 30)},
      {"an id from beyond the next", withWord(0, 1)},
      {"a cell without a taxon", withWord(positions + std::size_t(occupied - 1) * 8, 0)},
      {"a taxon on an empty position", withWord(positions + std::size_t(empty - 1) * 8, 1)},
      {"an origin time of 1e308", withWord(originAt, std::bit_cast<std::uint64_t>(1e308))},
      {"an origin time of 2^53", withWord(originAt, std::bit_cast<std::uint64_t>(0x1p53))},
      {"a negative origin time", withWord(originAt, std::bit_cast<std::uint64_t>(-1.0))},
      {"an origin time that is not whole", withWord(originAt, std::bit_cast<std::uint64_t>(1.5))},
      {"an infinite origin time", withWord(originAt, std::bit_cast<std::uint64_t>(livingTime))},
      {"ids beyond 2^63 - 1", withWord(0, std::uint64_t{1} << 63 | 1)},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(decodeLineage(c.bytes, world.currentGeneration, TaxaKept::ancestry)) << c.name;

  // The bytes stay good here and the generation changes: flipping one bit of gene 20 in one cell
  // leaves its taxon with a genome the cell no longer has. An image therefore reads back only with
  // the records it was saved with.
  GeneStore other = GeneStore::inMemory();
  for (int position = 1; position <= classicPositions; ++position)
    other.write(position, world.currentGeneration.read(position));
  GeneRecord changed = other.read(occupied);
  changed[19] ^= 1;
  other.write(occupied, changed);
  EXPECT_FALSE(decodeLineage(good, other, TaxaKept::ancestry)) << "a cell of another genome";
}

}  // namespace
}  // namespace tavo
