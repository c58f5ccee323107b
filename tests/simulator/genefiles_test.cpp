/*
 * Checks how genes are kept in fixed-size records, in a file mapped into memory or in memory
 * alone, and what happens when that file is locked, short or cut from outside. Records are
 * numbered from 1, each a two-byte length followed by the genes. The tests come at a store from
 * two sides: they write through it and inspect the raw bytes, or change the file behind its back
 * and read through it. The last one carries a cut file into a whole cycle, where the loss must
 * surface as a Failure.
 */
#include "simulator/interactive/genefiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/failures.h"
#include "simulator/core/engine.h"
#include "tests/simulator/worldfixture.h"

namespace tavo {
namespace {

using testing::fileBytes;
using testing::genesOf;
using testing::writeFileBytes;

// A record of distinct values, so that order and offset faults show.
const GeneRecord distinctGenes =
    genesOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 200});

TEST(GeneStore, RecordLaysOutLengthWordAndGenesAtItsOffset) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  {
    // The inner block destroys the store before the file is read back, so the bytes are those left
    // after closing.
    GeneStore store = openGeneFile("genes.dnm", FileLock::none);
    store.write(3, distinctGenes);
  }
  const auto bytes = fileBytes("genes.dnm");
  ASSERT_EQ(bytes.size(), std::size_t{databaseRecords} * recordBytes);
  // Record 3 begins after two whole records, because positions count from 1.
  const std::size_t offset = 2 * recordBytes;
  // The length 20 is stored low byte first: 0x14, then 0x00.
  EXPECT_EQ(bytes[offset], 0x14);
  EXPECT_EQ(bytes[offset + 1], 0x00);
  for (std::size_t k = 0; k < distinctGenes.size(); ++k) {
    EXPECT_EQ(bytes[offset + 2 + k], distinctGenes[k]) << "gene " << k + 1;
  }
  // Two length bytes and 20 genes fill offsets 0 to 21, so 22 is the first byte behind them.
  EXPECT_EQ(bytes[offset + 22], 0) << "the rest of the record is not written";
  EXPECT_EQ(bytes[offset - 1], 0) << "nothing before the record is written";
}

TEST(GeneStore, ExistingLongerFileKeepsItsLengthAndUnwrittenBytes) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  const std::size_t oldLength = 3000 * recordBytes;
  std::vector<std::uint8_t> old(oldLength, 0xAB);
  writeFileBytes("genes.dnm", old);
  {
    GeneStore store = openGeneFile("genes.dnm", FileLock::none);
    // Two filler bytes read as one word: a stored length comes back as it is, even when it exceeds
    // the 20 genes of a record.
    EXPECT_EQ(store.storedLength(1), 0xABAB);
    store.write(1, distinctGenes);
  }
  const auto bytes = fileBytes("genes.dnm");
  ASSERT_EQ(bytes.size(), oldLength);
  EXPECT_EQ(bytes[22], 0xAB) << "bytes behind the genes are left as they were";
  EXPECT_EQ(bytes[recordBytes], 0xAB) << "record 2 is not touched";
  EXPECT_EQ(bytes.back(), 0xAB);
}

TEST(GeneStore, ShortFileGrowsToHoldEveryRecord) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  // A length of 20 with only the first gene present. Opening must keep these three bytes and add
  // zeros behind them.
  writeFileBytes("genes.dnm", {0x14, 0x00, 7});
  GeneStore store = openGeneFile("genes.dnm", FileLock::none);
  // Measured while the store is still open, so the growth belongs to opening and not to closing.
  EXPECT_EQ(std::filesystem::file_size("genes.dnm"), std::size_t{databaseRecords} * recordBytes);
  EXPECT_EQ(store.read(1)[0], 7);
  EXPECT_EQ(store.storedLength(databaseRecords), 0) << "grown records read as length 0";
}

TEST(GeneStore, LockedFileRefusesASecondOpenWithoutChangingAByte) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  writeFileBytes("genes.dnm", std::vector<std::uint8_t>(100, 0x5A));
  GeneStore first = openGeneFile("genes.dnm", FileLock::exclusive);
  // Puts real data in the file before the snapshot, so a second open that cleared or resized the
  // file before finding the lock would show.
  first.write(1, distinctGenes);
  const auto before = fileBytes("genes.dnm");

  try {
    // Both opens come from the same process, so a lock owned by the process, as POSIX record locks
    // are, would not be enough to refuse this one.
    openGeneFile("genes.dnm", FileLock::exclusive);
    FAIL() << "the second open succeeded";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::fileAlreadyOpen);
  }
  EXPECT_EQ(fileBytes("genes.dnm"), before);

  first.close();
  EXPECT_NO_THROW(openGeneFile("genes.dnm", FileLock::exclusive)) << "closing releases the lock";
}

TEST(GeneStore, ShortStoredLengthReadsMissingGenesAsZero) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  GeneStore store = openGeneFile("genes.dnm", FileLock::none);
  store.write(5, distinctGenes);
  // A record as another program might leave it: only 3 genes stored.
  const int descriptor = ::open("genes.dnm", O_WRONLY);
  ASSERT_GE(descriptor, 0);
  const std::uint8_t length[2] = {3, 0};
  // Offset 4 * recordBytes is the start of record 5. Only the length changes; genes 4 to 20 still
  // lie in the file, so read must go by the length to return them as zeros.
  ASSERT_EQ(::pwrite(descriptor, length, 2, 4 * recordBytes), 2);
  ::close(descriptor);

  EXPECT_EQ(store.storedLength(5), 3) << "the mapping shows what the file holds";
  EXPECT_EQ(store.read(5), genesOf({1, 2, 3}));
}

TEST(GeneStore, FileAndMemoryStoresHoldTheSameBytes) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  GeneStore file = openGeneFile("genes.dnm", FileLock::none);
  GeneStore memory = GeneStore::inMemory();
  for (GeneStore* store : {&file, &memory}) {
    store->write(1, distinctGenes);
    store->write(classicPositions, genesOf({9}));
  }
  // Records 1 and classicPositions were written, record 2 never was, and databaseRecords is the
  // last one: unwritten records must agree between the two stores as well.
  for (const int position : {1, 2, classicPositions, databaseRecords}) {
    EXPECT_EQ(file.storedLength(position), memory.storedLength(position)) << "record " << position;
    EXPECT_EQ(file.read(position), memory.read(position)) << "record " << position;
  }
}

// Another program may cut the file short while the simulator runs: the records it took away read
// as zeros, writes there do no harm, and the store says it was shortened. Never SIGBUS.
TEST(GeneStore, AFileCutShortFromOutsideReadsAsZerosAndSaysSo) {
  testing::TempFolder folder;
  GeneStore store = openGeneFile(folder.file("currdna.dnm"), FileLock::none);
  store.write(1, genesOf({1, 2, 3}));
  store.write(1840, genesOf({9, 9}));
  EXPECT_FALSE(store.shortened());
  // Cuts the file by its path while the store still maps it. Record 1 lies within the 1000 bytes
  // left; records 1839 and 1840 begin far past them, where touching a mapped page beyond the end
  // of the file normally raises SIGBUS.
  ASSERT_EQ(::truncate(folder.file("currdna.dnm").c_str(), 1000), 0);
  EXPECT_EQ(store.read(1), genesOf({1, 2, 3})) << "what is still in the file stays";
  EXPECT_EQ(store.read(1840), GeneRecord{});
  EXPECT_EQ(store.storedLength(1840), 0);
  store.write(1839, genesOf({7}));
  // A write to a lost record can still be read back through the same store, although the file no
  // longer reaches that far.
  EXPECT_EQ(store.read(1839), genesOf({7}));
  EXPECT_TRUE(store.shortened());
}

// Every mapped file is guarded, however many are open at once.
TEST(GeneStore, EachOfManyFilesCutShortReadsAsZerosAndSaysSo) {
  testing::TempFolder folder;
  std::vector<GeneStore> stores;
  for (int k = 0; k < 12; ++k) {
    // A growing vector relocates the stores it already holds, so their guard has to survive that.
    stores.push_back(openGeneFile(folder.file("genes" + std::to_string(k)), FileLock::none));
    stores.back().write(classicPositions, genesOf({9, 9}));
  }
  // The files are cut one by one while all twelve stores stay open, so each loss must be credited
  // to its own store.
  for (int k = 0; k < 12; ++k) {
    ASSERT_EQ(::truncate(folder.file("genes" + std::to_string(k)).c_str(), 1000), 0);
    EXPECT_EQ(stores[std::size_t(k)].read(classicPositions), GeneRecord{}) << "file " << k;
    EXPECT_TRUE(stores[std::size_t(k)].shortened()) << "file " << k;
  }
}

TEST(GeneStore, ACycleOnAShortenedDatabaseIsFailure62) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  World world;
  openGeneDatabase(world);
  clearGeneDatabase(world);
  // A cell that cannot live on terrain 1: its removal writes a lost record.
  testing::putCell(world, 1500, genesOf({1}));
  world.cycleNumber = 1;
  // Leaves 12800 bytes, and record 1500 begins past them. The cut comes after the cell is placed,
  // so the cycle itself is the first to meet the loss.
  ASSERT_EQ(::truncate(nextGenerationFile, 128 * 100), 0);
  try {
    // The cycle touches the lost pages; the failure comes at its end, not a crash.
    advanceCycle(world, Census::skip);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::inputPastEnd);
  }
}

}  // namespace
}  // namespace tavo
