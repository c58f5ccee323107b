#include "shared/random.h"

#include <unistd.h>

#include <ctime>
#include <stdexcept>
#include <string>

namespace tavo {

namespace {

// The splitmix64 finaliser: every input bit reaches every output bit, so nanosecond times
// that differ in their last digits give unrelated draws.
std::uint64_t mix(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15u;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
  return value ^ (value >> 31);
}

std::uint64_t nanosecondsSinceMidnight(SeedState& seed) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != seed.epochSecond) {
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    seed.epochSecond = now.tv_sec;
    seed.secondsSinceMidnight =
        static_cast<std::uint64_t>((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec);
  }
  return seed.secondsSinceMidnight * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// A long run asks for draws nobody can list in advance, so a cyclic script's values are
// brought into whatever range is asked for; a value already inside it stays as it is.
int foldIntoRange(int value, int low, int high) {
  const std::int64_t span = std::int64_t{high} - low + 1;
  const std::int64_t offset = ((std::int64_t{value} - low) % span + span) % span;
  return static_cast<int>(low + offset);
}

void checkRange(int low, int high) {
  if (low > high) {
    throw std::invalid_argument("draw from " + std::to_string(low) + " to " + std::to_string(high) +
                                ": an empty range");
  }
}

}  // namespace

std::uint64_t seedFromClock() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto nanoseconds = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
                           static_cast<std::uint64_t>(now.tv_nsec);
  return mix(nanoseconds ^ mix(static_cast<std::uint64_t>(::getpid())));
}

int timeSeededDraw(int low, int high, SeedState& seed) {
  checkRange(low, high);
  // One reading of the clock per draw; a value rejected by the range mapping is hashed again.
  std::uint64_t hash = mix(nanosecondsSinceMidnight(seed) ^ mix(seed.counter++));
  return drawInRange(low, high, [&hash] {
    const auto bits = static_cast<std::uint32_t>(hash >> 32);
    hash = mix(hash);
    return bits;
  });
}

RandomSource RandomSource::seeded(std::uint64_t seed) {
  RandomSource random;
  random.source_ = DrawSource::seeded;
  random.seeded_ = SeededDraws(Pcg32(seed));
  return random;
}

RandomSource RandomSource::resumed(const GeneratorState& saved) {
  RandomSource random;
  random.source_ = DrawSource::seeded;
  random.seeded_ = SeededDraws(Pcg32(saved));
  return random;
}

std::optional<GeneratorState> RandomSource::generator() const {
  if (source_ != DrawSource::seeded) return std::nullopt;
  return seeded_.generator().saved();
}

int RandomSource::otherDraw(int low, int high) {
  if (source_ == DrawSource::timeSeeded) return timeSeededDraw(low, high, seed_);
  return scriptedDraw(low, high);
}

int RandomSource::scriptedDraw(int low, int high) {
  checkRange(low, high);
  if (!cyclic_) requested_.emplace_back(low, high);
  if (next_ == script_.size() && cyclic_) next_ = 0;
  if (next_ == script_.size()) {
    throw std::logic_error("draw from " + std::to_string(low) + " to " + std::to_string(high) +
                           " past the end of the script");
  }
  const int value = script_[next_++];
  if (cyclic_) return foldIntoRange(value, low, high);
  if (value < low || value > high) {
    throw std::logic_error("scripted draw " + std::to_string(value) + " outside " +
                           std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

void RandomSource::script(std::vector<int> draws) {
  source_ = DrawSource::scripted;
  cyclic_ = false;
  script_ = std::move(draws);
  next_ = 0;
  requested_.clear();
}

void RandomSource::scriptCyclic(std::vector<int> draws) {
  script(std::move(draws));
  cyclic_ = true;
}

}  // namespace tavo
