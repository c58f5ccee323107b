#pragma once
// The intervals an assay's summary gives: Wilson's for a share of replicates, Student's t for a
// mean of them, both at 95 %.

#include <cstddef>
#include <optional>
#include <vector>

namespace tavo::analyze {

struct Interval {
  double low = 0;
  double high = 0;
};

// The share of `successes` in `trials` with Wilson's score interval (none without trials).
struct Proportion {
  double share = 0;
  Interval interval;
};
std::optional<Proportion> wilson(std::size_t successes, std::size_t trials);

// The mean of `values` with the t interval of n - 1 degrees of freedom; the interval needs two
// values or more.
struct Mean {
  double mean = 0;
  std::optional<Interval> interval;
};
std::optional<Mean> meanWithInterval(const std::vector<double>& values);

// The median of values that may be missing (a replicate that never got there), missing ones
// counting as larger than any other; none when the median itself is missing or there are none.
std::optional<double> medianOf(const std::vector<std::optional<double>>& values);

}  // namespace tavo::analyze
