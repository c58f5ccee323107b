#pragma once
// The seed of a randomised test. TAVO_TEST_SEED, when it is set, replays a run; otherwise a test
// takes a fixed seed of its own or a fresh one. The seed is printed either way, so a failing run
// shows what to set:
//
//   const std::uint64_t seed = testing::freshTestSeed();
//   SCOPED_TRACE(testing::seedText(seed));

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace tavo::testing {

// "TAVO_TEST_SEED=N": what to set to replay the run.
inline std::string seedText(std::uint64_t seed) { return "TAVO_TEST_SEED=" + std::to_string(seed); }

namespace seeds {
inline const char* fromEnvironment() {
  const char* text = std::getenv("TAVO_TEST_SEED");
  return text != nullptr && *text != '\0' ? text : nullptr;
}
inline std::uint64_t announced(std::uint64_t seed) {
  std::printf("%s\n", seedText(seed).c_str());
  std::fflush(stdout);
  return seed;
}
}  // namespace seeds

// TAVO_TEST_SEED when it is set, else `fallback`; printed.
inline std::uint64_t testSeed(std::uint64_t fallback) {
  const char* text = seeds::fromEnvironment();
  return seeds::announced(text != nullptr ? std::strtoull(text, nullptr, 10) : fallback);
}

// TAVO_TEST_SEED when it is set, else a fresh seed from the system; printed.
inline std::uint64_t freshTestSeed() {
  const char* text = seeds::fromEnvironment();
  if (text != nullptr) return seeds::announced(std::strtoull(text, nullptr, 10));
  std::random_device device;
  return seeds::announced(std::uint64_t{device()} << 32 | device());
}

}  // namespace tavo::testing
