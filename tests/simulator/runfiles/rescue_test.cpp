// The rescue of a world of another size than the classic one: written in the form of its size,
// read back by the status file reader; the untouched start-up world of any size is not written.

#include "simulator/runfiles/rescue.h"

#include <gtest/gtest.h>

#include <string>

#include "simulator/core/operations.h"
#include "simulator/runfiles/statusfile.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

TEST(Rescue, AWorldOfAnotherSizeIsRescuedInItsOwnFormAndReadBack) {
  testing::TempFolder folder(testing::MakeCurrent::yes);
  for (const WorldSize size : {WorldSize{1, 1}, WorldSize{40, 120}}) {
    World world(size);
    useCompactGenerations(world);
    EXPECT_TRUE(isStartUpWorld(world));
    EXPECT_EQ(rescueWorld(world), "");
    placeCell(world, size.positions(), GeneRecord{9});
    world.map[0] = '5';
    EXPECT_FALSE(isStartUpWorld(world));
    const std::string name = writeRescueFile(world);
    const std::optional<SavedWorld> saved = readStatusFile(name);
    ASSERT_TRUE(saved) << name;
    EXPECT_EQ(saved->size, size);
    EXPECT_EQ(saved->genes.back(), GeneRecord{9});
    EXPECT_EQ(saved->map, world.map);
    EXPECT_EQ(saved->energy, world.energy);
  }
}

}  // namespace
}  // namespace tavo
