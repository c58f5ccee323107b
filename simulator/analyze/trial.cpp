/*
 * Derives the seeds of trials, builds the worlds they run in and spreads indexed work over
 * threads. A trial's seed depends on three numbers alone and its world draws from that seed, so
 * its draws do not hang on which thread takes it.
 */
#include "simulator/analyze/trial.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "simulator/core/operations.h"

namespace tavo::analyze {

namespace {

// SplitMix64's finaliser: every bit of the input reaches every bit of the output.
std::uint64_t mix(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15ULL;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

}  // namespace

std::uint64_t trialSeed(std::uint64_t runSeed, std::uint64_t trial, std::uint64_t replicate) {
  // Mixing between the steps keeps the numbers' places apart: a plain xor would give trial 1,
  // replicate 2 the same 3 as trial 2, replicate 1.
  return mix(mix(mix(runSeed) ^ trial) ^ replicate);
}

World trialWorld(const TrialWorld& setup, std::uint64_t seed) {
  World world(setup.size);
  useCompactGenerations(world);
  if (!setup.map.empty()) setTerrain(world, setup.map);
  setMutationFrequency(world, setup.mutation);
  // Set before startRun, so that any draw from there on comes from this seed.
  world.random = RandomSource::seeded(seed);
  startRun(world);
  return world;
}

std::vector<int> shuffledPositions(World& world) {
  const int count = world.size.positions();
  std::vector<int> positions(static_cast<std::size_t>(count));
  for (int position = 1; position <= count; ++position)
    positions[std::size_t(position - 1)] = position;
  for (int last = count - 1; last > 0; --last) {
    const int other = world.random.draw(0, last);
    std::swap(positions[std::size_t(last)], positions[std::size_t(other)]);
  }
  return positions;
}

void runAll(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work) {
  if (jobs <= 1 || count <= 1) {
    for (std::size_t index = 0; index < count; ++index) work(index);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr firstFailure;
  std::mutex failureLock;
  const auto worker = [&] {
    for (;;) {
      // Each index goes to one thread. After a failure the workers take no further work, but calls
      // already running finish.
      const std::size_t index = next.fetch_add(1);
      if (index >= count || failed.load()) return;
      try {
        work(index);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failureLock);
        if (!firstFailure) firstFailure = std::current_exception();
        failed.store(true);
      }
    }
  };
  std::vector<std::thread> threads;
  const std::size_t started = std::min<std::size_t>(jobs, count);
  threads.reserve(started);
  for (std::size_t each = 0; each < started; ++each) threads.emplace_back(worker);
  for (std::thread& thread : threads) thread.join();
  // Needs no lock: after the joins no worker is left to write it.
  if (firstFailure) std::rethrow_exception(firstFailure);
}

// Neighbouring shards share a bound, so no item is lost or doubled: 10 items in 3 shards give 0 to
// 3, 3 to 6 and 6 to 10, end excluded.
Block shardBlock(std::size_t total, std::size_t index, std::size_t count) {
  return {total * (index - 1) / count, total * index / count};
}

}  // namespace tavo::analyze
