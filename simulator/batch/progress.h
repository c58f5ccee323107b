#pragma once
// The progress bar of a batch run on a terminal's stderr: cycles done of all, cycles a second,
// time left, individuals and species, redrawn at most 10 times a second and removed at the end.

#include <chrono>
#include <cstdint>
#include <string>

namespace tavo {

struct ProgressFigures {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  double seconds = 0;  // since the run began
  int individuals = 0;
  int species = 0;
};

// The bar's text for a line of `width` columns.
std::string progressLine(const ProgressFigures& figures, int width);

class ProgressBar {
 public:
  // Shown only when `wanted` and stderr is a terminal.
  explicit ProgressBar(bool wanted);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // True when it is time to redraw (the caller then counts the species and calls show).
  bool due() const { return shown_ && std::chrono::steady_clock::now() >= nextDraw_; }
  void show(const ProgressFigures& figures);
  void remove();

 private:
  bool shown_ = false;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point nextDraw_{};
};

}  // namespace tavo
