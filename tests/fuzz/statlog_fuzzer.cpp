// The statistics log reader against a plain model of its line rule, with buffers small enough
// that lines, CR LF pairs and overlong lines straddle every refill. The first two input bytes
// choose the buffer size and the mix of reads, records and skips; the rest is the log. The CSV
// of the log, quick paths and all, is checked against the plain reading of its lines.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotter/csv.h"
#include "plotter/recordreader.h"
#include "plotter/statlog.h"
#include "shared/failures.h"
#include "shared/numbers.h"
#include "shared/statisticsrecord.h"
#include "tests/fuzz/fuzzinput.h"

namespace {

using tavo::fuzzing::check;

// A line ends at CR, with an LF right after it belonging to it, or at a lone LF; text after the
// last line end is a last line of its own.
std::vector<std::string> linesOf(std::string_view log) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; at < log.size(); ++at) {
    const char c = log[at];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (c == '\r' && at + 1 < log.size() && log[at + 1] == '\n') ++at;
    lines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// A small generator for the sequence of reads, so that the input's own bytes stay the log.
class Steps {
 public:
  explicit Steps(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

 private:
  std::uint32_t state_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static tavo::fuzzing::MemoryFile file;
  const std::size_t bufferBytes = 2 + data[0] % 40;
  Steps steps(data[1]);
  const std::string_view log(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::vector<std::string> lines = linesOf(log);
  const std::string& path = file.hold(data + 2, size - 2);

  tavo::LogReader reader(path, bufferBytes);
  std::size_t at = 0;  // lines of the model read or skipped so far
  for (;;) {
    if (steps.next() % 5 == 0) {
      tavo::RecordText record;
      const bool whole = reader.nextRecord(record);
      const std::size_t left = lines.size() - at;
      check(whole == (left >= tavo::linesPerRecord), "a record while twelve lines are left");
      if (!whole) break;
      for (int line = 0; line < tavo::linesPerRecord; ++line) {
        const std::string wanted =
            std::string(lines[at + std::size_t(line)]).substr(0, bufferBytes);
        check(record.lines[std::size_t(line)] == wanted,
              "each line of a record as the model has it");
        check(tavo::logLineValue(record, line) == tavo::readLogLine(wanted) ||
                  (tavo::logLineValue(record, line) != tavo::logLineValue(record, line) &&
                   tavo::readLogLine(wanted) != tavo::readLogLine(wanted)),
              "each value as the general reader has it");
      }
      at += tavo::linesPerRecord;
      continue;
    }
    if (steps.next() % 3 == 0) {
      const std::uint64_t count = steps.next() % 30;
      const std::uint64_t skipped = reader.skipLines(count);
      const std::uint64_t left = lines.size() - at;
      check(skipped == std::min(count, left), "skipLines skips the lines there are, up to count");
      at += skipped;
      continue;
    }
    const std::optional<std::string_view> line = reader.nextLine();
    if (at == lines.size()) {
      check(!line.has_value(), "nothing after the last line");
      break;
    }
    check(line.has_value(), "a line while lines are left");
    check(*line == std::string_view(lines[at]).substr(0, bufferBytes),
          "each line as the model has it, an overlong one cut to the buffer");
    ++at;
  }
  check(tavo::countRecords(path) == lines.size() / tavo::linesPerRecord,
        "the first pass counts whole twelve-line records");

  // Lines longer than the default buffer are cut by the reader; the model reads them whole.
  bool overlong = false;
  for (const std::string& line : lines)
    overlong = overlong || line.size() >= tavo::LogReader::defaultBufferBytes;
  if (overlong) return 0;
  // What the file's start makes of it: a CSV of the log's columns begins with their header, a
  // log with a number line; anything else is no statistics log.
  const std::string headerLine = tavo::csvHeaderLine();
  const std::string_view header = std::string_view(headerLine).substr(0, headerLine.size() - 1);
  if (log.starts_with(header) || (!log.empty() && header.starts_with(log))) {
    const bool csv =
        log.size() <= header.size() || log[header.size()] == '\r' || log[header.size()] == '\n';
    bool refused = false;
    try {
      tavo::writeCsv(path, [](std::string_view) {});
    } catch (const tavo::NotAStatisticsLog&) {
      refused = true;
    } catch (const tavo::Failure&) {
      // A row's value beyond 16 bits, as in a log.
    }
    if (!csv) check(refused, "a header with more after it on its line is no statistics log");
    return 0;
  }
  if (!log.empty() && !tavo::isLogLine(lines.front())) {
    bool refused = false;
    try {
      tavo::writeCsv(path, [](std::string_view) {});
    } catch (const tavo::NotAStatisticsLog&) {
      refused = true;
    }
    check(refused, "a file whose first line is no number text is no statistics log");
    return 0;
  }
  std::string expected = tavo::csvHeaderLine();
  int expectedFailure = 0;
  try {
    for (std::size_t record = 0; record + tavo::linesPerRecord <= lines.size();
         record += tavo::linesPerRecord) {
      std::array<double, tavo::linesPerRecord> values{};
      for (std::size_t line = 0; line < values.size(); ++line)
        values[line] = tavo::readLogLine(lines[record + line]);
      tavo::appendCsvLine(expected, tavo::recordFromValues(values));
    }
  } catch (const tavo::Failure& failure) {
    expectedFailure = failure.code();
  }
  std::string csv;
  int failureCode = 0;
  try {
    tavo::writeCsv(path, [&csv](std::string_view piece) { csv += piece; });
  } catch (const tavo::Failure& failure) {
    failureCode = failure.code();
  }
  check(failureCode == expectedFailure, "the CSV fails where the plain reading fails");
  if (failureCode == 0) check(csv == expected, "the CSV holds the values of the plain reading");
  return 0;
}
