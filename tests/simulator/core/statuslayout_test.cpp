// The status file's layout as the engine encodes and decodes it: the records of the map, the
// energies, the cycle number and the generator, and which generator a loaded world draws from.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simulator/core/operations.h"
#include "simulator/core/statusimage.h"
#include "simulator/core/world.h"
#include "tests/simulator/core/statusbytes.h"

namespace tavo::testing {
namespace {

TEST(StatusLayout, DecodeTakesBackWhatEncodeWrote) {
  SavedWorld saved;
  // The map is longer than its records can hold, so the text after character 1890 must be dropped
  // without disturbing the records that follow.
  saved.map = std::string(1890, '7') + "never stored";
  // Takes every byte value from 255 down to 0, so an energy that is mistaken for a length or an
  // end mark would show.
  for (int n = 0; n < 1840; ++n) saved.energy[n] = static_cast<std::uint8_t>(255 - n % 256);
  // The first gene of the first position and the last gene of the last one mark both ends of the
  // gene records.
  saved.genes[0][0] = 1;
  saved.genes[1839][19] = 200;
  // An odd number of this size is still exact in a double but would be rounded in a float.
  saved.cycleNumber = 1e15 + 1;
  saved.mutationFrequency = -32768;
  std::vector<std::uint8_t> image;
  encodeStatus(saved, image);
  ASSERT_EQ(image.size(), std::size_t(statusFileLength));
  const std::optional<SavedWorld> back = decodeStatus(image);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->map, std::string(1890, '7')) << "fifteen pieces of 126 hold 1890 characters";
  EXPECT_EQ(back->energy, saved.energy);
  EXPECT_EQ(back->genes, saved.genes);
  EXPECT_EQ(back->cycleNumber, saved.cycleNumber);
  EXPECT_EQ(back->mutationFrequency, -32768);
}

TEST(StatusLayout, AShortMapGivesShortAndEmptyPieces) {
  SavedWorld saved;
  saved.map = std::string(130, '2');
  std::vector<std::uint8_t> image;
  encodeStatus(saved, image);
  // A map record starts with its length, low byte first, and holds up to 126 characters. 130
  // characters therefore split into 126, 4 and 0 over records 1841 to 1843.
  EXPECT_EQ(image[recordAt(1841)], 126);
  EXPECT_EQ(image[recordAt(1842)], 4);
  EXPECT_EQ(image[recordAt(1843)], 0);
  EXPECT_EQ(decodeStatus(image)->map, saved.map);
}

// Distinct bytes in every position, so that order and endianness errors show.
const GeneratorState someGenerator{0x0123456789ABCDEFu, 0xFEDCBA9876543211u};

TEST(StatusLayout, TheSeededGeneratorIsRecord1873) {
  SavedWorld saved;
  saved.map = std::string(1840, '1');
  saved.generator = someGenerator;
  std::vector<std::uint8_t> image;
  encodeStatus(saved, image);
  // The generator's record is not filled up to 128 bytes: it ends after its 2 length bytes and 16
  // data bytes. The hex below shows the length 16, then the state, then the increment, each with
  // its lowest byte first.
  ASSERT_EQ(image.size(), std::size_t(1872 * 128 + 18));
  const std::string record(image.begin() + recordAt(1873), image.end());
  EXPECT_EQ(hex(record), "10 00 EF CD AB 89 67 45 23 01 11 32 54 76 98 BA DC FE");
  EXPECT_EQ(decodeStatus(image)->generator, someGenerator);

  // Without a generator a new file is the classic layout, and a stale generator is cleared.
  saved.generator.reset();
  // The same world is encoded into an empty buffer and over the image that still has a generator.
  // In the second case only the length word is set to zero; the old state bytes after it stay,
  // beginning with EF.
  std::vector<std::uint8_t> classic;
  encodeStatus(saved, classic);
  EXPECT_EQ(classic.size(), std::size_t(statusFileLength));
  encodeStatus(saved, image);
  EXPECT_EQ(image.size(), std::size_t(1872 * 128 + 18)) << "the old tail stays";
  EXPECT_EQ(hex(std::string(image.begin() + recordAt(1873), image.begin() + recordAt(1873) + 3)),
            "00 00 EF");
  EXPECT_FALSE(decodeStatus(image)->generator.has_value());
}

TEST(StatusLayout, OnlyALengthWordOf16MakesAGeneratorAndAnyOtherButZeroIsDamaged) {
  SavedWorld saved;
  saved.map = std::string(1840, '1');
  saved.generator = someGenerator;
  std::vector<std::uint8_t> good;
  encodeStatus(saved, good);
  // 0x1000 is 16 with its two bytes in the wrong order, so a reader that mixed up the byte order
  // would take it for a good length.
  const struct {
    int word;
    bool damaged;
  } words[] = {{0, false}, {15, true}, {17, true}, {0x1000, true}, {0xFFFF, true}};
  for (const auto& c : words) {
    std::vector<std::uint8_t> image = good;
    image[recordAt(1873)] = static_cast<std::uint8_t>(c.word & 0xFF);
    image[recordAt(1873) + 1] = static_cast<std::uint8_t>(c.word >> 8);
    const auto back = decodeStatus(image);
    ASSERT_TRUE(back.has_value()) << "the world itself stays loadable, word " << c.word;
    EXPECT_FALSE(back->generator.has_value()) << "word " << c.word;
    EXPECT_EQ(back->generatorDamaged, c.damaged) << "word " << c.word;
  }
  // Cut anywhere inside the record; a file that ends before it has no generator.
  for (const std::size_t length : {recordAt(1873) + 17, recordAt(1873) + 2, recordAt(1873) + 1,
                                   recordAt(1873), std::size_t(statusFileLength)}) {
    // The cuts leave 17, 2, 1 and 0 bytes of the record, and then none of it at all. Even a single
    // byte of it counts as damage, while a file that ends exactly where the record would start
    // just has no generator.
    const std::vector<std::uint8_t> image(good.begin(),
                                          good.begin() + static_cast<std::ptrdiff_t>(length));
    const auto back = decodeStatus(image);
    ASSERT_TRUE(back.has_value()) << "cut at " << length;
    EXPECT_FALSE(back->generator.has_value()) << "cut at " << length;
    EXPECT_EQ(back->generatorDamaged, length > recordAt(1873)) << "cut at " << length;
  }
  EXPECT_FALSE(decodeStatus(good)->generatorDamaged);
}

// PCG32's increment is odd; one that is not would repeat a draw for ever.
TEST(StatusLayout, AGeneratorWithAnEvenIncrementIsNoStatusFile) {
  SavedWorld saved;
  saved.map = std::string(1840, '1');
  // An even increment makes the whole file invalid, unlike a wrong length word, which costs the
  // generator alone and leaves the world loadable.
  for (const GeneratorState& generator :
       {GeneratorState{0, 0}, GeneratorState{0x0123456789ABCDEFu, 0xFEDCBA9876543210u}}) {
    saved.generator = generator;
    std::vector<std::uint8_t> image;
    encodeStatus(saved, image);
    EXPECT_FALSE(decodeStatus(image).has_value()) << generator.increment;
  }
  saved.generator = GeneratorState{0, 1};
  std::vector<std::uint8_t> image;
  encodeStatus(saved, image);
  EXPECT_EQ(decodeStatus(image)->generator, saved.generator) << "a zero state is fine";
}

TEST(StatusLayout, TheCycleNumberIsAWholeNumberBelow2To53) {
  // From 2^53 on a double can no longer hold every whole number: 2^53 + 1 rounds back to 2^53, so
  // a cycle count would stop growing there. Minus zero passes because it compares equal to 0.
  const struct {
    double cycleNumber;
    bool valid;
  } cases[] = {{0, true},
               {1, true},
               {9007199254740991.0, true},
               {9007199254740992.0, false},
               {9007199254740994.0, false},
               {1e308, false},
               {0.5, false},
               {-1, false},
               {-0.0, true}};
  for (const auto& c : cases) {
    SavedWorld saved;
    saved.map = std::string(1840, '1');
    saved.cycleNumber = c.cycleNumber;
    std::vector<std::uint8_t> image;
    encodeStatus(saved, image);
    EXPECT_EQ(decodeStatus(image).has_value(), c.valid) << c.cycleNumber;
  }
}

TEST(StatusLayout, ALoadedGeneratorIsTakenOnlyByASeededRun) {
  SavedWorld saved;
  saved.map = std::string(1840, '1');
  // Loads the shared world into a new one that already has its random source, and returns what
  // that world draws from afterwards. It overwrites `saved.generator` on each call, so no call
  // depends on the one before.
  const auto drawsAfterLoad = [&](RandomSource random, std::optional<GeneratorState> generator) {
    World world;
    useMemoryDatabase(world);
    world.random = std::move(random);
    saved.generator = generator;
    applySavedWorld(world, saved);
    return std::make_pair(world.random.source(), world.random.generator());
  };
  EXPECT_EQ(drawsAfterLoad(RandomSource::seeded(5), someGenerator),
            std::make_pair(DrawSource::seeded, std::optional(someGenerator)));
  // Equality with a newly seeded source shows as well that the load takes no draws of its own.
  EXPECT_EQ(drawsAfterLoad(RandomSource::seeded(5), std::nullopt),
            std::make_pair(DrawSource::seeded, RandomSource::seeded(5).generator()))
      << "a file without one keeps the run's own";
  EXPECT_EQ(drawsAfterLoad(RandomSource{}, someGenerator),
            std::make_pair(DrawSource::timeSeeded, std::optional<GeneratorState>()))
      << "a run without a seed ignores it";
}

}  // namespace
}  // namespace tavo::testing
