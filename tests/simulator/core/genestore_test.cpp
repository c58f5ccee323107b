#include "simulator/core/genestore.h"

#include <gtest/gtest.h>

#include "shared/failures.h"
#include "simulator/core/world.h"
#include "tests/simulator/core/worldfixture.h"

namespace tavo {
namespace {

using testing::genesOf;

// A record of distinct values, so that order and offset faults show.
const GeneRecord distinctGenes =
    genesOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 200});

TEST(GeneStore, CopyTakesRecordsOneTo1840AndLeavesRecord1841) {
  GeneStore source = GeneStore::inMemory();
  GeneStore target = GeneStore::inMemory();
  source.write(1, distinctGenes);
  source.write(classicPositions, genesOf({0, 0, 77}));
  source.write(databaseRecords, genesOf({5}));
  target.write(2, genesOf({66}));

  target.copyRecordsFrom(source);
  EXPECT_EQ(target.read(1), distinctGenes);
  EXPECT_EQ(target.storedLength(2), 0) << "record 2 is copied as the source holds it";
  EXPECT_EQ(target.read(2), GeneRecord{});
  EXPECT_EQ(target.read(classicPositions), genesOf({0, 0, 77}));
  EXPECT_EQ(target.storedLength(databaseRecords), 0);
}

TEST(GeneStore, RecordNumberBelowOneIsFailure63) {
  GeneStore store = GeneStore::inMemory();
  try {
    store.write(0, distinctGenes);
    FAIL() << "record 0 was written";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::badRecordNumber);
  }
}

// What a world derived from its generations (the occupancy, the species) is made anew when they
// are replaced, even by stores written just as often.
TEST(GeneStore, AWorldGivenOtherGenerationsCountsTheirCells) {
  World world;
  useMemoryDatabase(world);
  EXPECT_EQ(countIndividuals(world), 0);
  GeneStore current = GeneStore::inMemory();
  GeneStore next = GeneStore::inMemory();
  for (int record = 1; record <= databaseRecords; ++record) {
    const GeneRecord genes = record == 7 ? genesOf({3}) : GeneRecord{};
    current.write(record, genes);
    next.write(record, genes);
  }
  ASSERT_EQ(current.version(), world.currentGeneration.version()) << "as many writes";
  useGenerations(world, current, next);
  EXPECT_EQ(countIndividuals(world), 1);
}

}  // namespace
}  // namespace tavo
