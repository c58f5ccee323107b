/*
 * Turns a statistics record into log lines or a CSV row, and maps it to and from a flat array of
 * twelve values. The two array functions and the CSV row share one field order, so a change to it
 * has to be made in all of them and in the header names together. The append functions extend the
 * caller's string, and the functions that return text wrap them.
 */
#include "shared/statisticsrecord.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "shared/basictypes.h"
#include "shared/failures.h"
#include "shared/numbers.h"

namespace tavo {

namespace {

// Every whole double up to the largest cycle number is an exact 64-bit integer, which prints
// without the general floating-point path; the logs only ever hold such values.
constexpr double exactIntegerLimit = static_cast<double>(largestCycle);

// NaN fails the first comparison and an infinity exceeds the limit, so neither reaches the integer
// cast that follows a true result.
bool isSmallWhole(double value) {
  return std::fabs(value) <= exactIntegerLimit && value == std::trunc(value);
}

// A 64-bit magnitude has at most 20 digits, so the 24-byte buffer cannot run out and the
// conversion's error code needs no check.
void appendDigits(std::string& text, std::uint64_t magnitude) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, magnitude);
  text.append(digits, result.ptr);
}

}  // namespace

std::array<double, linesPerRecord> recordValues(const StatisticsRecord& record) {
  std::array<double, linesPerRecord> values{};
  values[0] = record.cycleNumber;
  values[1] = record.individuals;
  values[2] = record.mutationFrequency;
  // Terrain digit 7 lands at index 10, which leaves 11 for the species.
  for (int k = 0; k < terrainClasses; ++k)
    values[std::size_t(3 + k)] = record.terrainCounts[std::size_t(k)];
  values[11] = record.species;
  return values;
}

StatisticsRecord recordFromValues(const std::array<double, linesPerRecord>& values) {
  StatisticsRecord record;
  record.cycleNumber = values[0];
  record.individuals = toInt16(values[1]);
  record.mutationFrequency = toInt16(values[2]);
  for (int k = 0; k < terrainClasses; ++k) {
    record.terrainCounts[std::size_t(k)] = toInt16(values[std::size_t(3 + k)]);
  }
  record.species = toInt16(values[11]);
  return record;
}

void appendStatisticsLogLine(std::string& text, double value) {
  if (isSmallWhole(value)) {
    // The same bytes as the number text: a blank for zero (also -0) and positive values.
    text += value < 0 ? '-' : ' ';
    appendDigits(text, static_cast<std::uint64_t>(std::fabs(value)));
    text += " \r\n";
    return;
  }
  text += numberText(value);
  text += "\r\n";
}

std::string statisticsLogLine(double value) {
  std::string line;
  appendStatisticsLogLine(line, value);
  return line;
}

void appendStatisticsRecord(std::string& text, const StatisticsRecord& record) {
  for (const double value : recordValues(record)) appendStatisticsLogLine(text, value);
}

std::string statisticsRecordText(const StatisticsRecord& record) {
  std::string text;
  appendStatisticsRecord(text, record);
  return text;
}

bool isLogLine(std::string_view line) {
  // Lines split at LF still carry the CR, which is not in the accepted set below; one is dropped
  // before the length is measured.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line.size() > longestLogLine) return false;
  const bool digit =
      std::any_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
  // The digit is required separately because a line of blanks or signs alone would pass the
  // character set.
  return digit && line.find_first_not_of(" \t+-.0123456789DEde") == std::string_view::npos;
}

std::string csvHeaderLine() {
  std::string line;
  for (const std::string_view name : csvFieldNames) {
    if (!line.empty()) line += ',';
    line += name;
  }
  line += '\n';
  return line;
}

void appendCsvLine(std::string& text, const StatisticsRecord& record) {
  const double cycle = nearestEven(record.cycleNumber);
  // Checked before anything is appended, so this failure leaves the caller's text unchanged.
  if (!std::isfinite(cycle)) throw Failure(failure::overflow);
  if (std::fabs(cycle) <= exactIntegerLimit) {
    // Negative zero is not below zero, so it prints as a plain 0.
    if (cycle < 0) text += '-';
    appendDigits(text, static_cast<std::uint64_t>(std::fabs(cycle)));
  } else {
    const std::string digits = signedDigits(cycle);
    // Starting at position 1 skips the blank that stands for a plus sign; a minus is kept.
    text.append(digits, digits.front() == ' ' ? 1 : 0);
  }
  const auto appendSmall = [&text](int value) {
    char digits[8];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text += ',';
    text.append(digits, result.ptr);
  };
  appendSmall(record.individuals);
  appendSmall(record.mutationFrequency);
  for (const float count : record.terrainCounts) appendSmall(static_cast<int>(count));
  appendSmall(record.species);
  text += '\n';
}

}  // namespace tavo
