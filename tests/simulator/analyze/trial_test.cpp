/*
 * Checks the machinery that divides, seeds and runs trials. Shards must join up into the whole
 * list, each trial and replicate must draw its own seed, and the thread runner must call each
 * index once and hand a failure back to its caller. Together these let a run be split over shards
 * or threads without changing its results.
 */
#include "simulator/analyze/trial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavo::analyze {
namespace {

// Shards are numbered from 1 and a block's end is exclusive, so each must begin where the one
// before ended. Five items in three shards allow at most 5 / 3 + 1 = 2 in each; one item in 16
// shards leaves 15 blocks empty.
TEST(ShardBlock, ShardsInOrderMakeTheWhole) {
  for (const std::size_t total : {0, 1, 5, 20, 377}) {
    for (const std::size_t count : {1, 2, 3, 7, 16}) {
      std::size_t next = 0;
      for (std::size_t index = 1; index <= count; ++index) {
        const Block block = shardBlock(total, index, count);
        EXPECT_EQ(block.first, next) << total << " items, shard " << index << "/" << count;
        EXPECT_LE(block.end - block.first, total / count + 1) << total << " items, " << count;
        next = block.end;
      }
      EXPECT_EQ(next, total) << total << " items in " << count << " shards";
    }
  }
}

// The set drops duplicates, so any two equal seeds among the 1200 combinations would make it
// smaller.
TEST(TrialSeed, EachTrialAndReplicateHasItsOwn) {
  std::set<std::uint64_t> seeds;
  for (std::uint64_t run = 0; run < 3; ++run) {
    for (std::uint64_t trial = 0; trial < 20; ++trial) {
      for (std::uint64_t replicate = 0; replicate < 20; ++replicate)
        seeds.insert(trialSeed(run, trial, replicate));
    }
  }
  EXPECT_EQ(seeds.size(), 3u * 20 * 20);
  EXPECT_EQ(trialSeed(7, 1, 2), trialSeed(7, 1, 2));
  EXPECT_NE(trialSeed(7, 1, 2), trialSeed(7, 2, 1)) << "trial and replicate are not symmetric";
}

TEST(RunAll, EveryIndexOnceOnAnyNumberOfThreads) {
  for (const unsigned jobs : {1U, 2U, 8U, 64U}) {
    // Atomic counters, so that an index wrongly handed to two threads is still counted as 2 and
    // not lost in a race.
    std::vector<std::atomic<int>> calls(500);
    runAll(calls.size(), jobs, [&](std::size_t index) { calls[index] += 1; });
    for (std::size_t index = 0; index < calls.size(); ++index)
      EXPECT_EQ(calls[index].load(), 1) << "index " << index << " on " << jobs << " threads";
  }
}

// An exception that leaves a thread's own function ends the program, so runAll has to catch it in
// the worker and throw it again to the caller.
TEST(RunAll, AFailingTrialIsThrownOnce) {
  EXPECT_THROW(runAll(100, 8,
                      [](std::size_t index) {
                        if (index == 37) throw std::runtime_error("trial 37");
                      }),
               std::runtime_error);
}

TEST(TrialWorld, ShuffledPositionsHoldEachPositionOnce) {
  World world = trialWorld(TrialWorld{}, 11);
  const std::vector<int> positions = shuffledPositions(world);
  EXPECT_EQ(std::set<int>(positions.begin(), positions.end()).size(),
            std::size_t(classicPositions));
  // A second world is built from the same seed, so the repeat starts from the same state as the
  // first.
  World again = trialWorld(TrialWorld{}, 11);
  EXPECT_EQ(shuffledPositions(again), positions) << "the same seed, the same order";
}

}  // namespace
}  // namespace tavo::analyze
