/*
 * Summarises replicates as proportions, means and medians, the first two with 95% intervals. Each
 * function returns nothing when it is given nothing to summarise.
 */
#include "simulator/analyze/statistics.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/students_t.hpp>

namespace tavo::analyze {

namespace {

// The normal distribution's 97.5th percentile.
constexpr double z975 = 1.959963984540054;

}  // namespace

// Needs successes to be at most trials. For 0 of 20, centre and half are both about 0.081, so the
// interval runs from 0 to about 0.16 instead of shrinking to a point.
std::optional<Proportion> wilson(std::size_t successes, std::size_t trials) {
  if (trials == 0) return std::nullopt;
  const double n = double(trials);
  const double p = double(successes) / n;
  const double z2 = z975 * z975;
  const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
  const double half = z975 / (1 + z2 / n) * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
  // The ends are clamped only against rounding: the score interval lies within 0 to 1.
  return Proportion{p, {std::max(0.0, centre - half), std::min(1.0, centre + half)}};
}

std::optional<Mean> meanWithInterval(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  const double n = double(values.size());
  double sum = 0;
  for (const double value : values) sum += value;
  Mean result;
  result.mean = sum / n;
  // One value has no spread to estimate and leaves zero degrees of freedom, so the mean is
  // returned without an interval.
  if (values.size() < 2) return result;
  double squares = 0;
  for (const double value : values) squares += (value - result.mean) * (value - result.mean);
  const double error = std::sqrt(squares / (n - 1) / n);
  const boost::math::students_t distribution(n - 1);
  // 0.025 in the upper tail makes the interval two-sided. Values 1, 2 and 3 give an error of 0.577
  // and t of 4.303, so 2 plus or minus 2.48.
  const double t = boost::math::quantile(boost::math::complement(distribution, 0.025));
  result.interval = Interval{result.mean - t * error, result.mean + t * error};
  return result;
}

std::optional<double> medianOf(const std::vector<std::optional<double>>& values) {
  if (values.empty()) return std::nullopt;
  std::vector<double> known;
  for (const auto& value : values) {
    if (value) known.push_back(*value);
  }
  std::sort(known.begin(), known.end());
  const std::size_t n = values.size();
  // The missing values sort last, so the median is missing once it lies among them.
  const std::size_t upper = n / 2;
  const std::size_t lower = (n - 1) / 2;
  if (upper >= known.size()) return std::nullopt;
  return (known[lower] + known[upper]) / 2;
}

}  // namespace tavo::analyze
