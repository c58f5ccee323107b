#pragma once
// The statistics log's record: the twelve values the simulator appends at the end of every
// cycle while statistics are on, and that the plotter reads back. The log is record after
// record, twelve lines each, with no header, separator or count.
//
//   line   value                                           held as
//   1      cycle number (the cycle that starts next)       double
//   2      living individuals                              int16
//   3      mutation frequency                              int16
//   4-11   map positions with terrain digit 0 to 7         float, whole numbers
//   12     species                                         int16
//
// A world of more positions than 16 bits can count writes no log; its records go to the CSV
// table, so the record holds the counts 32 bits wide.
//
// A line is the value's number text (sign character, digits, one blank) and CR LF:
// " 12 \r\n", "-3 \r\n", " 0 \r\n".

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "shared/worldsize.h"

namespace tavo {

inline constexpr int linesPerRecord = 12;
inline constexpr int terrainClasses = 8;

// The counts a log's field holds: a world of more positions than this writes no log.
inline constexpr int largestLoggedCount = std::numeric_limits<std::int16_t>::max();
constexpr bool keepsStatisticsLog(WorldSize size) { return size.positions() <= largestLoggedCount; }

struct StatisticsRecord {
  double cycleNumber = 0;
  std::int32_t individuals = 0;
  std::int16_t mutationFrequency = 0;
  std::array<float, terrainClasses> terrainCounts{};  // digit k at index k
  std::int32_t species = 0;

  bool operator==(const StatisticsRecord&) const = default;
};

// The twelve values in the order of the log's lines.
std::array<double, linesPerRecord> recordValues(const StatisticsRecord& record);

// The record of twelve values read from the log's lines, in their order: the cycle number as
// it is, the other eleven taken to the nearest integer (halves to even) as 16-bit values. A
// value that does not fit 16 bits is Failure 6 (overflow).
StatisticsRecord recordFromValues(const std::array<double, linesPerRecord>& values);

// One line of the log: the number text and CR LF.
std::string statisticsLogLine(double value);
void appendStatisticsLogLine(std::string& text, double value);

// The record's twelve lines, byte for byte as they go into the log.
std::string statisticsRecordText(const StatisticsRecord& record);
void appendStatisticsRecord(std::string& text, const StatisticsRecord& record);

// The record as a line of comma-separated values for other tools: the twelve fields named by
// csvFieldNames, whole numbers without blanks, LF at the end. A cycle number that is not whole
// is taken to the nearest integer; one that is not finite is Failure 6 (overflow).
inline constexpr std::array<std::string_view, linesPerRecord> csvFieldNames = {
    "cycle",    "individuals", "mutation_frequency", "terrain0", "terrain1", "terrain2",
    "terrain3", "terrain4",    "terrain5",           "terrain6", "terrain7", "species"};

// Whether `line` (without its line end; a CR at its end is left out too) can be a line of the
// log: a number text, short.
bool isLogLine(std::string_view line);
// The longest number text the log holds is a sign, 17 significant digits with a point and an
// exponent, and a blank; a line much longer is no log's.
inline constexpr std::size_t longestLogLine = 40;

// "cycle,individuals,...,species\n"
std::string csvHeaderLine();
void appendCsvLine(std::string& text, const StatisticsRecord& record);

}  // namespace tavo
