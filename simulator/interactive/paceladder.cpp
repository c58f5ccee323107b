/*
 * Steps a pace along an ascending table by binary search, so a pace between two steps also moves
 * to a neighbour.
 */
#include "simulator/interactive/paceladder.h"

#include <algorithm>
#include <array>

namespace tavo {

namespace {

constexpr std::array<int, 10> steps = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};

}  // namespace

Pace fasterPace(Pace pace) {
  if (pace.cyclesPerSecond == 0) return pace;
  const auto next = std::upper_bound(steps.begin(), steps.end(), pace.cyclesPerSecond);
  return {next == steps.end() ? 0 : *next};
}

Pace slowerPace(Pace pace) {
  if (pace.cyclesPerSecond == 0) return {steps.back()};
  // The step before the first one not below the pace: 20 gives 10, and 7 finds 10 and gives 5.
  const auto next = std::lower_bound(steps.begin(), steps.end(), pace.cyclesPerSecond);
  return {next == steps.begin() ? steps.front() : *(next - 1)};
}

std::string paceText(Pace pace) {
  if (pace.cyclesPerSecond == 0) return {};
  return "Tempo: " + std::to_string(pace.cyclesPerSecond) + "/s";
}

}  // namespace tavo
