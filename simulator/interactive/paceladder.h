#pragma once
// The pace ladder: the running cycles go as fast as possible, or a number of cycles a second
// that + and - step through 1, 2, 5, 10, 20, 50, 100, 200, 500 and 1000.

#include <string>

namespace tavo {

struct Pace {
  int cyclesPerSecond = 0;  // 0: as fast as possible
  bool operator==(const Pace&) const = default;
};

inline constexpr int slowestPace = 1;
inline constexpr int fastestLimitedPace = 1000;

// The next step up; above 1000 comes "as fast as possible", which stays.
Pace fasterPace(Pace pace);
// The next step down; below "as fast as possible" comes 1000, and 1 stays.
Pace slowerPace(Pace pace);
// "Tempo: 20/s", or nothing at the default.
std::string paceText(Pace pace);

}  // namespace tavo
