#pragma once
// The records of a statistics log in either form tavo writes it: the log itself, twelve number
// lines to a record (statlog.h), or the log's columns as CSV, the header line that tavo batch
// --csv writes and then a row a record. The file's start tells which; a file that starts as
// neither (a status file, a text of another kind) is no statistics log and is refused before a
// record is read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plotter/statlog.h"

namespace tavo {

enum class LogForm { numberLines, csv };

// A file that is no statistics log in either form.
struct NotAStatisticsLog {
  std::string file;
};

// What the first bytes of a file show it to be, if either form: a CSV begins with the header
// line (a CSV cut inside it holds no rows), a log with a number text, its first cycle number
// (an empty file is a log of no records). `whole` says that `start` is the whole file, not cut
// short by what was read.
std::optional<LogForm> logFormOf(std::string_view start, bool whole);

class RecordReader {
 public:
  // Opens the file (a name that cannot be opened is the Failure for its errno) and tells its
  // form from its start: NotAStatisticsLog when it is neither.
  explicit RecordReader(const std::string& path);

  LogForm form() const { return form_; }

  // The next whole record; false at the end of the file, also where it ends inside a record
  // (a log's last lines, a CSV's last row cut short). A CSV row that is not twelve whole
  // numbers is NotAStatisticsLog.
  bool nextRecord(RecordText& record);
  // A record's values as its form counts them (statisticsRecordOf, tableRecordOf).
  StatisticsRecord valuesOf(const RecordText& record) const;

  // Passes over up to `count` whole records; gives how many there were.
  std::uint64_t skipRecords(std::uint64_t count);

  // The lines beneath, for readers that take a log's records straight from its bytes.
  LogReader& lines() { return reader_; }

  // As the LogReader's: a place between two records, and a seek back to one.
  LogPosition position() const { return reader_.position(); }
  bool seek(const LogPosition& position) { return reader_.seek(position); }
  FileState fileState() const { return reader_.fileState(); }

 private:
  bool nextRow(RecordText& record);

  std::string path_;
  LogReader reader_;
  LogForm form_ = LogForm::numberLines;
  std::string row_;  // the row the record's texts lie in
};

}  // namespace tavo
