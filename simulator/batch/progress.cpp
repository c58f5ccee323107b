/*
 * Draws a one-line progress bar on stderr and redraws it in place. ProgressBar settles at
 * construction whether it shows at all; show() then has progressLine lay out the figures for the
 * terminal's current width and sets the time before which due() stays false. The drawn_ flag
 * records that a bar is on the screen, so that remove() and the destructor erase only what was
 * drawn.
 */
#include "simulator/batch/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavo {

namespace {

// Rounds to whole seconds first, so 59.6 gives 1:00; from an hour on the hours are added, and 3725
// gives 1:02:05.
std::string duration(double seconds) {
  const long long whole = std::llround(seconds);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

int terminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

std::string progressLine(const ProgressFigures& figures, int width) {
  const double rate = figures.seconds > 0 ? static_cast<double>(figures.done) / figures.seconds : 0;
  // Uses the average rate since the start: 250 of 1000 cycles in 5 seconds is 50 a second, so 15
  // seconds are left. `done` must not exceed `total`, as the unsigned difference would wrap.
  const double left = rate > 0 ? static_cast<double>(figures.total - figures.done) / rate : 0;
  char tail[160];
  std::snprintf(tail, sizeof tail, " %llu/%llu cycles  %.0f/s  %s left  %d individuals  %d species",
                static_cast<unsigned long long>(figures.done),
                static_cast<unsigned long long>(figures.total), rate, duration(left).c_str(),
                figures.individuals, figures.species);
  const std::string text = tail;
  // The bar takes what the figures leave of the line, and at least a few columns.
  const int barWidth = std::max(4, std::min(40, width - 3 - static_cast<int>(text.size())));
  const double share = figures.total > 0
                           ? static_cast<double>(figures.done) / static_cast<double>(figures.total)
                           : 1;
  // The fraction is dropped: a bar of 17 columns at one half shows 8 marks.
  const int filled = std::clamp(static_cast<int>(share * barWidth), 0, barWidth);
  std::string line = "[" + std::string(std::size_t(filled), '#') +
                     std::string(std::size_t(barWidth - filled), '-') + "]" + text;
  // At most width - 1 characters remain, because a line that wrapped could not be redrawn by a
  // carriage return alone. The bar's minimum of 4 columns can make this cut necessary.
  if (static_cast<int>(line.size()) >= width) line.resize(std::size_t(std::max(width - 1, 0)));
  return line;
}

ProgressBar::ProgressBar(bool wanted) : shown_(wanted && ::isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() { remove(); }

void ProgressBar::show(const ProgressFigures& figures) {
  if (!shown_) return;
  // The escape sequence erases to the end of the row, which clears what a longer earlier line left
  // there.
  std::fprintf(stderr, "\r%s\033[K", progressLine(figures, terminalWidth()).c_str());
  std::fflush(stderr);
  drawn_ = true;
  nextDraw_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
}

void ProgressBar::remove() {
  // Makes a second call harmless, such as the destructor's after an explicit remove().
  if (!drawn_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace tavo
