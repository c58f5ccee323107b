#include "plotter/csv.h"

#include <cstring>
#include <vector>

#include "plotter/statlog.h"
#include "shared/statisticsrecord.h"

namespace tavo {

namespace {

constexpr std::size_t flushBytes = std::size_t{1} << 16;
// A line of the quick form is at most 16 characters of cycle number, eleven of 7 and an LF.
constexpr std::size_t longestQuickLine = 16 + 11 * 7 + 1;
// The most digits whose value a double holds exactly, so that the cycle number prints as read.
constexpr std::size_t exactCycleDigits = 15;

// Digits of a 16-bit value: fewer than five always fit; five fit up to 32767 (32768 below 0).
bool fitsInt16(std::string_view digits, bool negative) {
  if (digits.size() < 5) return true;
  return digits.size() == 5 && digits <= (negative ? "32768" : "32767");
}

// The record's CSV line written straight from its digits, as the plain lines allow; false
// (and nothing written) when a line needs the general reader or a value does not fit.
bool quickLine(const RecordText& record, char*& out) {
  if (record.digits[0].empty() || record.digits[0].size() > exactCycleDigits) return false;
  for (std::size_t line = 1; line < linesPerRecord; ++line) {
    if (record.digits[line].empty() || !fitsInt16(record.digits[line], record.negative[line])) return false;
  }
  for (std::size_t line = 0; line < linesPerRecord; ++line) {
    const std::string_view digits = record.digits[line];
    // Minus zero is written as zero.
    if (record.negative[line] && digits != "0") *out++ = '-';
    std::memcpy(out, digits.data(), digits.size());
    out += digits.size();
    *out++ = line + 1 < linesPerRecord ? ',' : '\n';
  }
  return true;
}

}  // namespace

void writeCsv(const std::string& logPath, const TextSink& sink) {
  LogReader reader(logPath);
  std::vector<char> buffer(flushBytes + longestQuickLine);
  char* const start = buffer.data();
  char* out = start;
  const std::string header = csvHeaderLine();
  std::memcpy(out, header.data(), header.size());
  out += header.size();
  RecordText record;
  std::string general;
  while (reader.nextRecord(record)) {
    if (!quickLine(record, out)) {
      general.clear();
      appendCsvLine(general, statisticsRecordOf(record));
      // A general line is longer only for a cycle number of many digits.
      if (static_cast<std::size_t>(out - start) + general.size() > buffer.size()) {
        sink(std::string_view(start, static_cast<std::size_t>(out - start)));
        out = start;
      }
      if (general.size() > buffer.size()) {
        sink(general);
      } else {
        std::memcpy(out, general.data(), general.size());
        out += general.size();
      }
    }
    if (static_cast<std::size_t>(out - start) >= flushBytes) {
      sink(std::string_view(start, static_cast<std::size_t>(out - start)));
      out = start;
    }
  }
  if (out != start) sink(std::string_view(start, static_cast<std::size_t>(out - start)));
}

}  // namespace tavo
