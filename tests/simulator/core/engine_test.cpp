#include "simulator/core/engine.h"

#include <gtest/gtest.h>

#include <vector>

#include "shared/basictypes.h"
#include "shared/failures.h"
#include "simulator/core/statusimage.h"
#include "tests/simulator/core/worldfixture.h"

namespace tavo {
namespace {

using testing::genesOf;
using testing::putCell;

// The counter reaches the largest cycle number and stops there: the cycle that would pass it is
// refused before it changes anything, so the world can still be saved and loaded.
TEST(CycleCounter, StopsAtTheLargestCycleNumber) {
  constexpr auto largest = static_cast<double>(largestCycle);
  const struct {
    const char* name;
    double start;
    bool runs;
  } cases[] = {
      {"two below the largest", largest - 2, true},
      {"one below the largest", largest - 1, true},
      {"at the largest", largest, false},
  };
  for (const auto& c : cases) {
    World world;
    useCompactGenerations(world);
    putCell(world, classicSize.positionAt(12, 40), genesOf({10, 10, 10, 10, 10, 10, 10, 10, 200}));
    world.cycleNumber = c.start;
    const GeneRecord before = world.currentGeneration.read(classicSize.positionAt(12, 40));
    if (c.runs) {
      EXPECT_EQ(advanceCycle(world, Census::take).cycleNumber, c.start + 1) << c.name;
    } else {
      try {
        advanceCycle(world, Census::take);
        ADD_FAILURE() << c.name << ": the cycle ran";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.code(), failure::overflow) << c.name;
      }
      EXPECT_EQ(world.cycleNumber, c.start) << c.name;
      EXPECT_EQ(world.currentGeneration.read(classicSize.positionAt(12, 40)), before) << c.name;
    }
    std::vector<std::uint8_t> image;
    encodeStatus(savedWorldOf(world), image);
    EXPECT_TRUE(decodeStatus(image).has_value()) << c.name << ": the world no longer loads";
  }
}

}  // namespace
}  // namespace tavo
