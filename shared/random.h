#pragma once
// Random draws from two sources, and scripted draws for tests.
//
// - Time-seeded (the interactive default): before every draw the generator is seeded afresh
//   from the time of day at the clock's full resolution, mixed through a strong hash with a
//   per-process draw counter, so that two draws within one clock tick still differ.
// - Seeded: PCG32 from a seed, the same draws on every compiler and machine; its state can be
//   saved and restored, so a run resumes exactly where it stood.
//
// Either way a draw from a to b maps 32 random bits into the range by multiply-shift with
// rejection: uniform, without modulo bias, and without a division in the common path. The
// mapping is our own code, never a std:: distribution, whose results differ between libraries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <pcg_random.hpp>

namespace tavo {

// What time-seeded draws keep from one draw to the next: the draw counter, and the local time
// of day of the whole second seen last (turning the clock into local time costs more than all
// the rest of a draw, and its result changes only from one second to the next).
struct SeedState {
  std::uint64_t counter = 0;
  std::int64_t epochSecond = -1;
  std::uint64_t secondsSinceMidnight = 0;
};

// The whole of a seeded generator: PCG32's 64-bit state and 64-bit increment.
struct GeneratorState {
  std::uint64_t state = 0;
  std::uint64_t increment = 0;
  bool operator==(const GeneratorState&) const = default;
};

// PCG32 with its two members reachable, for saving and restoring.
class Pcg32 : public pcg32 {
 public:
  explicit Pcg32(std::uint64_t seed) : pcg32(seed) {}
  explicit Pcg32(const GeneratorState& saved) {
    state_ = saved.state;
    inc_ = saved.increment;
  }
  GeneratorState saved() const { return {state_, inc_}; }
};

// Maps 32-bit values from `next` into low to high by multiply-shift, drawing again while the
// value falls in the few that would make some results likelier than others (Lemire's method).
// Exposed for the tests of its uniformity and for the benchmarks.
// Always inlined: a batch run makes some ten thousand draws a cycle.
template <typename Next>
[[gnu::always_inline]] inline int drawInRange(int low, int high, Next&& next) {
  if (low > high) throw std::invalid_argument("a draw from an empty range");
  const std::uint64_t span = static_cast<std::uint64_t>(std::int64_t{high} - low) + 1;
  if (span > UINT32_MAX) return static_cast<int>(low + static_cast<std::int64_t>(next()));
  std::uint64_t product = std::uint64_t{next()} * span;
  if (static_cast<std::uint32_t>(product) < span) {
    const auto threshold = static_cast<std::uint32_t>((std::uint64_t{1} << 32) % span);
    while (static_cast<std::uint32_t>(product) < threshold) product = std::uint64_t{next()} * span;
  }
  return static_cast<int>(low + static_cast<std::int64_t>(product >> 32));
}

// A 64-bit seed from the clock at its full resolution and the process number, for runs that
// were given none (they print it, so that they can be repeated).
std::uint64_t seedFromClock();

enum class DrawSource { timeSeeded, seeded, scripted };

// Seeded draws: PCG32 and the range mapping. A loop that draws often takes a copy of its own
// (RandomSource::seededDraws) and gives it back when done: a value the loop alone holds stays
// in registers, where the source's own generator, reachable through every pointer the loop
// writes through, goes back to memory after every draw.
class SeededDraws {
 public:
  explicit SeededDraws(const Pcg32& generator) : generator_(generator) {}
  int draw(int low, int high) {
    return drawInRange(low, high, [this] { return static_cast<std::uint32_t>(generator_()); });
  }
  const Pcg32& generator() const { return generator_; }

 private:
  Pcg32 generator_;
};

class RandomSource {
 public:
  // Draws seeded from the time of day.
  RandomSource() = default;
  // Draws from PCG32 seeded with `seed`.
  static RandomSource seeded(std::uint64_t seed);
  // Draws from a PCG32 that stood at `saved`.
  static RandomSource resumed(const GeneratorState& saved);

  // An integer from low to high, both included, uniform without modulo bias.
  int draw(int low, int high) {
    if (source_ == DrawSource::seeded) return seededDraw(low, high);
    return otherDraw(low, high);
  }

  DrawSource source() const { return source_; }
  // The seeded generator as it stands, to draw from apart; `resumeFrom` takes it back, so that
  // the source goes on after the last of those draws. For a seeded source only.
  SeededDraws seededDraws() const { return seeded_; }
  void resumeFrom(const SeededDraws& draws) { seeded_ = draws; }
  // The seeded generator as it stands now, or nothing for other sources.
  std::optional<GeneratorState> generator() const;

  // From now on the draws come from `draws`, in order. A scripted draw outside the range asked
  // for, or a draw past the end of the script, throws std::logic_error (a test fault).
  void script(std::vector<int> draws);
  // Scripted draws come round again from the start instead of running out (benchmarks). Each
  // value is folded into the range asked for (low + (value - low) mod its width), since the
  // ranges a long run asks for cannot be foreseen. The ranges are not recorded then, so that a
  // long run does not grow without bound.
  void scriptCyclic(std::vector<int> draws);
  bool scripted() const { return source_ == DrawSource::scripted; }
  std::size_t scriptedLeft() const { return script_.size() - next_; }
  // The ranges asked for since the script was set, in order (tests check which draws happen).
  const std::vector<std::pair<int, int>>& requested() const { return requested_; }

 private:
  int seededDraw(int low, int high) { return seeded_.draw(low, high); }
  int otherDraw(int low, int high);
  int scriptedDraw(int low, int high);

  DrawSource source_ = DrawSource::timeSeeded;
  SeedState seed_;
  SeededDraws seeded_{Pcg32(0)};
  bool cyclic_ = false;
  std::vector<int> script_;
  std::size_t next_ = 0;
  std::vector<std::pair<int, int>> requested_;
};

// One seeded draw from the time of day; exposed for the benchmark of its cost.
int timeSeededDraw(int low, int high, SeedState& seed);

}  // namespace tavo
