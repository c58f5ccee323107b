#pragma once
// The types every part of the suite shares: a cell's 20 genes, the world's size and the largest
// cycle number. Header only, so that the engine, the editors and the file formats can
// all use them without linking anything.

#include <array>
#include <cstdint>

#include "shared/worldsize.h"

namespace tavo {

inline constexpr int geneCount = 20;
using GeneRecord = std::array<std::uint8_t, geneCount>;

// The largest number the cycle counter (a double: the number of the cycle that starts next) may
// hold, the same for running, saving and loading. From 2^53 on a double has gaps between its
// whole numbers, so a cycle there could not advance the count; below it every whole number is
// held exactly and prints as an integer.
inline constexpr std::uint64_t largestCycle = (std::uint64_t{1} << 53) - 1;

// A whole number from 0 to largestCycle: what a cycle counter, a saved one too, may hold.
constexpr bool isCycleNumber(double value) {
  return value >= 0 && value <= static_cast<double>(largestCycle) &&
         static_cast<double>(static_cast<std::uint64_t>(value)) == value;
}

// The number of the first cycle a run of a world at `counter` runs: the counter, or 1 for a
// world that has run none (a new one, or one saved before its first cycle).
constexpr std::uint64_t firstCycleAt(std::uint64_t counter) { return counter == 0 ? 1 : counter; }

}  // namespace tavo
