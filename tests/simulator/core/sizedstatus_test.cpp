// The status file of a world of another size than the classic one: every section back as it was
// written, and a damaged file refused whole.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/bytes.h"
#include "shared/littleendian.h"
#include "simulator/core/engine.h"
#include "simulator/core/lineage.h"
#include "simulator/core/lineageimage.h"
#include "simulator/core/operations.h"
#include "simulator/core/sizedstatusimage.h"
#include "simulator/core/statusimage.h"
#include "tests/simulator/core/birthtrace.h"
#include "tests/support/testseed.h"

namespace tavo {
namespace {

// The second word is the increment. It ends in hex digit 1 and so is odd, as it must be:
// decodeStatus refuses an image whose increment is even.
const GeneratorState someGenerator{0x0123456789ABCDEFu, 0xFEDCBA9876543211u};

// A world of `size` whose every byte depends on where it stands, so that a shift shows.
SavedWorld patternedWorld(WorldSize size) {
  // The three arrays are resized to the world's positions because a new SavedWorld has the classic
  // size, whatever `size` says.
  SavedWorld saved;
  saved.size = size;
  const auto positions = std::size_t(size.positions());
  saved.genes.assign(positions, GeneRecord{});
  saved.map.assign(positions, '0');
  saved.energy.assign(positions, 0);
  for (std::size_t n = 0; n < positions; ++n) {
    // The sum is cut to a byte, so genes repeat after 256 but neighbours differ: position 0 starts
    // 0, 13, 26 and position 1 starts 7, 20, 33.
    for (std::size_t gene = 0; gene < saved.genes[n].size(); ++gene)
      saved.genes[n][gene] = static_cast<std::uint8_t>(n * 7 + gene * 13);
    saved.map[n] = static_cast<char>('0' + n % 8);
    // Runs from 255 down to 5 and starts again, so no position has energy 0.
    saved.energy[n] = static_cast<std::uint8_t>(255 - n % 251);
  }
  // This is 2^53 - 1, the largest cycle number a load accepts, and the line after it takes the
  // lowest value two signed bytes can hold.
  saved.cycleNumber = 9007199254740991.0;
  saved.mutationFrequency = -32768;
  return saved;
}

// Starts from an empty buffer because encodeStatus takes account of what the buffer already holds:
// a classic save over a longer classic image leaves the old tail in place.
std::vector<std::uint8_t> encoded(const SavedWorld& saved) {
  std::vector<std::uint8_t> image;
  encodeStatus(saved, image);
  return image;
}

// The hash written anew after a change, so that only the change is what a reader sees.
std::vector<std::uint8_t> rehashed(std::vector<std::uint8_t> image) {
  // The last 8 bytes are the hash of everything before them. The image must have at least 8 bytes,
  // or this unsigned subtraction wraps. If a byte was appended first, the hash moves along: 173
  // bytes give a body of 165, which then takes in the first byte of the old hash.
  const std::size_t body = image.size() - 8;
  putLittleEndian(image.data() + body, fnv1a(std::span(image).first(body)));
  return image;
}

// The parameter type fixes the width at four bytes, that of a header word; section lengths and the
// hash are written from 64-bit values. The hash goes stale here, so the caller must rehash if the
// change is to be judged by itself.
void putWord32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
  putLittleEndian(image.data() + at, value);
}

// The header is the 8-byte mark, the version word at 8, then rows, then columns, each word four
// bytes long; the first section follows at 20.
constexpr std::size_t rowsAt = 12;
constexpr std::size_t columnsAt = 16;
constexpr std::size_t firstSectionAt = 20;

TEST(SizedStatus, EverySectionComesBackAsItWasWritten) {
  const std::vector<std::uint8_t> lineage = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<std::uint8_t> events(40, 0xA5);
  const struct {
    const char* name;
    bool generator, lineage, events;
  } contents[] = {{"bare", false, false, false},
                  {"generator", true, false, false},
                  {"lineage", false, true, false},
                  {"events", false, false, true},
                  {"all", true, true, true}};
  // The last size is the classic one turned on its side. It has as many positions as a classic
  // world but another shape, so it must still be written in the sized form.
  for (const WorldSize size : {WorldSize{1, 1}, WorldSize{5, 9}, WorldSize{300, 300},
                               WorldSize{classicColumns, classicRows}}) {
    for (const auto& c : contents) {
      SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns) + " " + c.name);
      SavedWorld saved = patternedWorld(size);
      if (c.generator) saved.generator = someGenerator;
      if (c.lineage) saved.lineage = lineage;
      if (c.events) saved.schedule = events;
      const std::vector<std::uint8_t> image = encoded(saved);
      EXPECT_EQ(std::string(image.begin(), image.begin() + 8), "TAVOSIZE");
      EXPECT_EQ(statusSizeOf(image), size);
      const std::optional<SavedWorld> back = decodeStatus(image);
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(back->size, size);
      EXPECT_EQ(back->genes, saved.genes);
      EXPECT_EQ(back->map, saved.map);
      EXPECT_EQ(back->energy, saved.energy);
      EXPECT_EQ(back->cycleNumber, saved.cycleNumber);
      EXPECT_EQ(back->mutationFrequency, saved.mutationFrequency);
      EXPECT_EQ(back->generator, saved.generator);
      EXPECT_EQ(back->lineage, saved.lineage);
      EXPECT_EQ(back->schedule, saved.schedule);
      EXPECT_FALSE(back->generatorDamaged || back->lineageDamaged);
      // This also covers the order of the sections and whether the optional ones are present,
      // which the field comparisons above do not see.
      EXPECT_EQ(encoded(*back), image) << "saved again, the same bytes";
    }
  }
}

TEST(SizedStatus, TheLayoutIsAHeaderSectionsAndAHash) {
  SavedWorld saved = patternedWorld({1, 2});
  saved.generator = someGenerator;
  const std::vector<std::uint8_t> image = encoded(saved);
  const std::string text(image.begin(), image.end());
  // The length 20 is passed because the literal holds zero bytes, at which a plain C string would
  // end.
  EXPECT_EQ(text.substr(0, 20), std::string("TAVOSIZE\1\0\0\0\1\0\0\0\2\0\0\0", 20));
  // Walks the file by its own lengths: a section is an 8-byte mark, an 8-byte length and the data.
  // For 1 x 2 the gene section runs from 20 to 76 (16 + 2 x 20), and the generator ends at 186,
  // where the hash starts. No lineage or events were set, so neither section appears.
  std::size_t at = firstSectionAt;
  for (const auto& [mark, length] : {std::pair{"TAVOGENE", 40},
                                     {"TAVOTERR", 2},
                                     {"TAVOENRG", 2},
                                     {"TAVOCYCL", 8},
                                     {"TAVOMUTA", 2},
                                     {"TAVORAND", 16}}) {
    EXPECT_EQ(text.substr(at, 8), mark);
    EXPECT_EQ(littleEndianAt<std::uint64_t>(image.data() + at + 8), std::uint64_t(length)) << mark;
    at += 16 + std::size_t(length);
  }
  ASSERT_EQ(image.size(), at + 8);
  EXPECT_EQ(littleEndianAt<std::uint64_t>(image.data() + at), fnv1a(std::span(image).first(at)));
  // The first gene bytes of the pattern are 0, 13 and 26, and they must stand in the file
  // unchanged and without any escaping.
  EXPECT_EQ(text.substr(firstSectionAt + 16, 3), std::string("\0\x0D\x1A", 3));
}

// A shorter map reads as terrain 0 after its end; the file says so with "0".
TEST(SizedStatus, AShorterMapIsWrittenWithTerrain0AfterItsEnd) {
  // Two characters for six positions: the encoder has to fill four, or the terrain section would
  // be shorter than the size in the header demands.
  SavedWorld saved = patternedWorld({2, 3});
  saved.map = "75";
  EXPECT_EQ(decodeStatus(encoded(saved))->map, "750000");
}

TEST(SizedStatus, ADamagedFileIsRefusedWhole) {
  SavedWorld saved = patternedWorld({5, 9});
  saved.generator = someGenerator;
  saved.lineage = {1, 2, 3};
  saved.schedule = {4, 5};
  const std::vector<std::uint8_t> good = encoded(saved);
  ASSERT_TRUE(decodeStatus(good));
  // Runs over every proper prefix, the empty one included, so a cut on a section boundary is tried
  // as well as one inside a section.
  for (std::size_t length = 0; length < good.size(); ++length)
    EXPECT_FALSE(decodeStatus(std::span(good).first(length))) << "cut at " << length;
  // One bit is flipped and the hash is left as it was. FNV-1a gives another value whenever a
  // single byte differs, so a change in the body cannot go unnoticed. A change in the mark makes
  // the file no sized file at all, and it must then fail as a classic one.
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::vector<std::uint8_t> image = good;
    image[at] ^= 0x40;
    EXPECT_FALSE(decodeStatus(image)) << "byte " << at << " changed";
  }
  // Tried with the old hash and with a new one. The second shows that the sections must end
  // exactly where the hash begins, even when the hash itself is right.
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(decodeStatus(longer)) << "a byte after the hash";
  EXPECT_FALSE(decodeStatus(rehashed(longer))) << "a byte after the hash, hashed in";
}

TEST(SizedStatus, AHeaderOfAnotherVersionOrSizeIsRefusedEvenWithItsHash) {
  const std::vector<std::uint8_t> good = encoded(patternedWorld({5, 9}));
  const struct {
    const char* name;
    std::size_t at;
    std::uint32_t value;
  } cases[] = {{"version 0", 8, 0},
               {"version 2", 8, 2},
               {"0 rows", rowsAt, 0},
               {"0 columns", columnsAt, 0},
               {"rows beyond the largest side", rowsAt, largestSide + 1},
               {"2^32 - 1 columns", columnsAt, 0xFFFFFFFF},
               {"9 x 9: the sections are for 5 x 9", rowsAt, 9}};
  // The hash is made right again after the change, so the refusal has to come from the header or
  // from its disagreement with the sections: 9 x 9 asks for 81 positions where the sections hold
  // 45.
  for (const auto& c : cases) {
    std::vector<std::uint8_t> image = good;
    putWord32(image, c.at, c.value);
    image = rehashed(image);
    EXPECT_FALSE(decodeStatus(image)) << c.name;
  }
  // From here on the changes pile up on one image, so the order of the steps matters. 4097 x 4097
  // is 16,785,409 positions, just above 4096 x 4096.
  std::vector<std::uint8_t> image = good;
  putWord32(image, rowsAt, 4097);
  putWord32(image, columnsAt, 4097);
  EXPECT_FALSE(statusSizeOf(image)) << "more than the largest number of positions";
  putWord32(image, rowsAt, classicRows);
  putWord32(image, columnsAt, classicColumns);
  EXPECT_FALSE(statusSizeOf(image)) << "a classic world has only the classic form";
  putWord32(image, 8, 2);
  EXPECT_FALSE(statusSizeOf(image)) << "another version";
  // Without the mark the rows, columns and version set above no longer count. The size is then
  // only an assumption about the form, so decodeStatus still has to refuse the bytes.
  image[0] = 'X';
  EXPECT_EQ(statusSizeOf(image), classicSize) << "no magic: the classic form, if any";
  EXPECT_FALSE(decodeStatus(rehashed(image))) << "and it is not a classic file";
}

// The gene section's length word at 28, and each section after it by its own length.
TEST(SizedStatus, ASectionOfAnotherLengthOrOutOfItsPlaceIsRefused) {
  SavedWorld saved = patternedWorld({1, 1});
  saved.generator = someGenerator;
  const std::vector<std::uint8_t> good = encoded(saved);
  // 1 x 1: genes at 20 (16 + 20), terrain at 56 (16 + 1), energy at 73, cycle at 90 (16 + 8),
  // mutation at 114 (16 + 2), generator at 132 (16 + 16), the hash at 164.
  ASSERT_EQ(good.size(), std::size_t(172));
  ASSERT_TRUE(decodeStatus(rehashed(good))) << "each case below changes only what it says";
  const struct {
    const char* name;
    std::size_t at;
    std::uint64_t length;
  } lengths[] = {{"genes", 28, 19},    {"genes", 28, 21},     {"terrain", 64, 0},
                 {"terrain", 64, 2},   {"energy", 81, 2},     {"cycle", 98, 4},
                 {"mutation", 122, 4}, {"generator", 140, 8}, {"genes", 28, ~0ULL}};
  // A length word stands 8 bytes after its section's mark, so genes at 20 have theirs at 28. The
  // data stays as it is and only the stated length is wrong. The last case, 2^64 - 1, would wrap
  // around if it were simply added to an offset.
  for (const auto& c : lengths) {
    std::vector<std::uint8_t> image = good;
    putLittleEndian(image.data() + c.at, c.length);
    EXPECT_FALSE(decodeStatus(rehashed(image))) << c.name << " of " << c.length;
  }
  // In a 1 x 1 world terrain and energy are one byte each, so both lengths still fit after the
  // swap and only the order of the marks can give it away.
  std::vector<std::uint8_t> swapped = good;
  std::copy_n("TAVOENRG", 8, swapped.begin() + 56);
  std::copy_n("TAVOTERR", 8, swapped.begin() + 73);
  EXPECT_FALSE(decodeStatus(rehashed(swapped))) << "terrain and energy swapped";
  std::vector<std::uint8_t> unknown = good;
  std::copy_n("TAVOXXXX", 8, unknown.begin() + 132);
  EXPECT_FALSE(decodeStatus(rehashed(unknown))) << "a mark the layout does not know";
  // The generator's data starts at 148 with the 8-byte state. The increment follows at 156, lowest
  // byte first, so clearing bit 0 there turns 0x11 into 0x10.
  std::vector<std::uint8_t> even = good;
  even[132 + 16 + 8] &= 0xFE;
  EXPECT_FALSE(decodeStatus(rehashed(even))) << "an even increment";
  // The cycle section starts at 90, so its 8-byte double lies at 106.
  std::vector<std::uint8_t> half = good;
  putLittleEndian(half.data() + 106, std::bit_cast<std::uint64_t>(0.5));
  EXPECT_FALSE(decodeStatus(rehashed(half))) << "a cycle number that is no whole number";
}

// The two forms never mix: a classic save over a file of the sized form is the classic file as
// a new one, and a sized save over a classic file is the sized file alone.
TEST(SizedStatus, TheFormsNeverMixInOneFile) {
  SavedWorld classic;
  classic.map = std::string(classicPositions, '3');
  const std::vector<std::uint8_t> fresh = encoded(classic);
  EXPECT_EQ(statusSizeOf(fresh), classicSize);
  SavedWorld sized = patternedWorld({300, 300});
  // The old image gets a long lineage section, so anything the classic save failed to remove would
  // show in the comparison.
  sized.lineage.assign(40000, 7);
  std::vector<std::uint8_t> image = encoded(sized);
  encodeStatus(classic, image);
  EXPECT_EQ(image, fresh);
  encodeStatus(sized, image);
  EXPECT_EQ(image, encoded(sized));
}

// A seeded world of `size` that keeps all its taxa, grown from grass at every seventh position.
World grownWorld(WorldSize size, std::uint64_t seed) {
  World world(size);
  useCompactGenerations(world);
  world.random = RandomSource::seeded(seed);
  world.mutationFrequency = 40;
  world.cycleNumber = 1;
  startLineage(world, TaxaKept::all);
  // Positions count from 1. A 5 x 9 world gets seven founders, at 1, 8 and so on to 43, and a 1 x
  // 1 world gets one.
  for (int position = 1; position <= size.positions(); position += 7)
    placeCell(world, position, testing::grassGenes);
  for (int cycle = 0; cycle < 60; ++cycle) advanceCycle(world, Census::skip);
  return world;
}

// Equal images stand for equal worlds in the test below, as the image covers genes, terrain,
// energy, cycle number, mutation, generator and lineage.
std::vector<std::uint8_t> imageOf(const World& world) { return encoded(savedWorldOf(world)); }

// What a load gives a run: the world of its size, its lineage and its draws, so that it runs on
// as the world it was saved from.
TEST(SizedStatus, AGrownWorldLoadsIntoAWorldOfItsSizeAndRunsOnAsItself) {
  const std::uint64_t seed = testing::freshTestSeed();
  SCOPED_TRACE(testing::seedText(seed));
  for (const WorldSize size : {WorldSize{1, 1}, WorldSize{5, 9}, WorldSize{30, 70}}) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    World world = grownWorld(size, seed);
    // The small worlds are left out: 1 x 1 has no room for a second individual.
    if (size.positions() > 100) {
      EXPECT_GT(countIndividuals(world), 1) << "the grass has grown";
    }
    const std::vector<std::uint8_t> image = imageOf(world);
    const std::optional<SavedWorld> saved = decodeStatus(image);
    ASSERT_TRUE(saved);
    ASSERT_FALSE(saved->lineage.empty());
    ASSERT_TRUE(decodeLineage(saved->lineage, world.currentGeneration, TaxaKept::all));
    // The loaded world is set up like the saved one but is given no seed, so if it is to draw the
    // same numbers below, it must take the saved generator.
    World loaded(size);
    useCompactGenerations(loaded);
    startLineage(loaded, TaxaKept::all);
    applySavedWorld(loaded, *saved, {Loader::batch, std::nullopt, "w.sav"});
    EXPECT_EQ(imageOf(loaded), image);
    // Running both on side by side would bring out a difference that the image just after the load
    // does not show.
    for (int cycle = 0; cycle < 40; ++cycle) {
      advanceCycle(world, Census::skip);
      advanceCycle(loaded, Census::skip);
    }
    EXPECT_EQ(imageOf(loaded), imageOf(world));
  }
}

}  // namespace
}  // namespace tavo
