#include "plotter/recordreader.h"

#include <algorithm>
#include <limits>

#include "shared/statisticsrecord.h"

namespace tavo {

namespace {

// The header as a line, without its LF.
std::string_view headerText() {
  static const std::string header = [] {
    std::string line = csvHeaderLine();
    line.pop_back();
    return line;
  }();
  return header;
}

// Enough of the start to see the header line or a log's first line.
constexpr std::size_t startBytes = 256;

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Whether the first line of `start` is a number text, the cycle number a log begins with; it
// may be cut short where `start` is, unless that is the whole file. The lines after it are
// read by the log's own rule, which takes any text.
bool startsWithNumberLine(std::string_view start, bool whole) {
  std::size_t end = 0;
  while (end < start.size() && !isLineEnd(start[end])) ++end;
  const std::string_view line = start.substr(0, end);
  // A line that the read cut short is a log's when what there is of it could begin one.
  if (end == start.size() && !whole) return isLogLine(std::string(line) + "0");
  return isLogLine(line);
}

}  // namespace

std::optional<LogForm> logFormOf(std::string_view start, bool whole) {
  const std::string_view header = headerText();
  if (start.starts_with(header)) {
    const std::string_view rest = start.substr(header.size());
    if (rest.empty() || isLineEnd(rest.front())) return LogForm::csv;
    return std::nullopt;
  }
  // A CSV whose writer stopped inside its header, and a file cut short by the read, which
  // would have shown more.
  if (!start.empty() && header.starts_with(start)) return LogForm::csv;
  if (start.empty() || startsWithNumberLine(start, whole)) return LogForm::numberLines;
  return std::nullopt;
}

RecordReader::RecordReader(const std::string& path) : path_(path), reader_(path) {
  const std::string_view start = reader_.buffered(startBytes);
  const std::optional<LogForm> form =
      logFormOf(start.substr(0, startBytes), start.size() < startBytes);
  if (!form) throw NotAStatisticsLog{path};
  form_ = *form;
  if (form_ == LogForm::csv) reader_.nextLine();
}

bool RecordReader::nextRow(RecordText& record) {
  const std::optional<std::string_view> line = reader_.nextLine();
  if (!line) return false;
  row_.assign(*line);
  const std::string_view row = row_;
  int fields = 0;
  int numbers = 0;
  bool lastEmpty = false;
  for (std::size_t from = 0;;) {
    const std::size_t comma = std::min(row.find(',', from), row.size());
    if (fields == linesPerRecord) throw NotAStatisticsLog{path_};
    setRecordLine(record, fields, row.substr(from, comma - from));
    numbers += record.digits[std::size_t(fields)].empty() ? 0 : 1;
    lastEmpty = comma == from;
    ++fields;
    if (comma == row.size()) break;
    from = comma + 1;
  }
  record.padded = false;
  if (numbers == linesPerRecord) return true;
  // The last row, cut short while it was written (numbers up to where it stops): left out, as
  // a log's last lines are.
  const bool cutShort = numbers == fields || (numbers == fields - 1 && lastEmpty);
  if (fields < linesPerRecord && cutShort && reader_.buffered(1).empty()) return false;
  throw NotAStatisticsLog{path_};
}

bool RecordReader::nextRecord(RecordText& record) {
  return form_ == LogForm::csv ? nextRow(record) : reader_.nextRecord(record);
}

StatisticsRecord RecordReader::valuesOf(const RecordText& record) const {
  return form_ == LogForm::csv ? tableRecordOf(record) : statisticsRecordOf(record);
}

std::uint64_t RecordReader::skipRecords(std::uint64_t count) {
  if (form_ == LogForm::numberLines) {
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / linesPerRecord;
    return reader_.skipLines(std::min(count, most) * linesPerRecord) / linesPerRecord;
  }
  RecordText record;
  std::uint64_t skipped = 0;
  while (skipped < count && nextRow(record)) ++skipped;
  return skipped;
}

}  // namespace tavo
