#pragma once
// Random draws. Before every draw the generator is seeded afresh from the time of day at the
// clock's full resolution, mixed through a strong hash with a per-process draw counter, so that
// two draws within one clock tick still differ. Tests and benchmarks script the draws instead.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tavo {

// What time-seeded draws keep from one draw to the next: the draw counter, and the local time
// of day of the whole second seen last (turning the clock into local time costs more than all
// the rest of a draw, and its result changes only from one second to the next).
struct SeedState {
  std::uint64_t counter = 0;
  std::int64_t epochSecond = -1;
  std::uint64_t secondsSinceMidnight = 0;
};

class RandomSource {
 public:
  // An integer from low to high, both included, uniform without modulo bias.
  int draw(int low, int high);

  // From now on the draws come from `draws`, in order. A scripted draw outside the range asked
  // for, or a draw past the end of the script, throws std::logic_error (a test fault).
  void script(std::vector<int> draws);
  // Scripted draws come round again from the start instead of running out (benchmarks). Each
  // value is folded into the range asked for (low + (value - low) mod its width), since the
  // ranges a long run asks for cannot be foreseen. The ranges are not recorded then, so that a
  // long run does not grow without bound.
  void scriptCyclic(std::vector<int> draws);
  bool scripted() const { return scripted_; }
  std::size_t scriptedLeft() const { return script_.size() - next_; }
  // The ranges asked for since the script was set, in order (tests check which draws happen).
  const std::vector<std::pair<int, int>>& requested() const { return requested_; }

 private:
  SeedState seed_;
  bool scripted_ = false;
  bool cyclic_ = false;
  std::vector<int> script_;
  std::size_t next_ = 0;
  std::vector<std::pair<int, int>> requested_;
};

// One seeded draw from the time of day; exposed for the benchmark of its cost.
int timeSeededDraw(int low, int high, SeedState& seed);

}  // namespace tavo
