#pragma once
// A trial: one world kept in memory (no files, no census), run from a seed of its own. The seed
// comes from the run's seed, the trial's number and the replicate's, so a trial's draws are the
// same whichever thread, shard or order runs it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "shared/basictypes.h"
#include "simulator/core/world.h"

namespace tavo::analyze {

// The seed of replicate `replicate` of trial `trial` in a run seeded with `runSeed`.
std::uint64_t trialSeed(std::uint64_t runSeed, std::uint64_t trial, std::uint64_t replicate);

// What every trial of a run starts from.
struct TrialWorld {
  WorldSize size = classicSize;
  // The terrain of a world of `size`; none for the start-up world's.
  std::string map;
  std::int16_t mutation = 1;
  // Set from outside while the run goes on (Ctrl-C in Python) to end every trial at its next
  // cycle; none for a run that always ends whole.
  const std::atomic<bool>* stop = nullptr;
};

// What a trial throws when the run it belongs to was asked to stop.
struct Stopped {};
// Between two cycles of a trial: throws Stopped once its run was asked to stop.
inline void endIfStopped(const TrialWorld& world) {
  if (world.stop != nullptr && world.stop->load(std::memory_order_relaxed)) throw Stopped{};
}

// An empty world of the run's size with its terrain and mutation frequency, drawing from `seed`;
// its first cycle is cycle 1.
World trialWorld(const TrialWorld& setup, std::uint64_t seed);

// The positions of `world`, in increasing order, in a random order drawn from the world's own
// draws (a Fisher-Yates shuffle).
std::vector<int> shuffledPositions(World& world);

// Runs work(0) to work(count - 1) on `jobs` threads (1 runs them here, in order). Each call
// must write only what belongs to its own index. The first exception a call throws is thrown
// here once every thread has stopped.
void runAll(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work);

// The items of shard `index` (1 to `count`) of `total`: a block of consecutive items, so that
// the shards' tables in shard order are the whole run's.
struct Block {
  std::size_t first = 0;
  std::size_t end = 0;
};
Block shardBlock(std::size_t total, std::size_t index, std::size_t count);

}  // namespace tavo::analyze
