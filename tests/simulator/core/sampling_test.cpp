// The cycles a run samples: the first record, then every K-th, counted on the record's own number
// so that a resumed run keeps its sampling.

#include "simulator/core/sampling.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tavo {
namespace {

TEST(CycleIsSampled, TheFirstRecordThenEveryKth) {
  const struct {
    std::uint64_t number;
    std::uint64_t every;
    bool sampled;
  } cases[] = {
      {1, 1, true},    {2, 1, true},   {1, 10, true},  {2, 10, false},
      {10, 10, false}, {11, 10, true}, {21, 10, true}, {12, 10, false},
      {1, 0, false},   {5, 0, false},  {0, 1, false},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(cycleIsSampled(testCase.number, testCase.every), testCase.sampled)
        << "record " << testCase.number << " every " << testCase.every;
  }
}

}  // namespace
}  // namespace tavo
