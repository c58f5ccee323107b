#pragma once
// The statistics log of a batch run: records gathered in a buffer and appended in large
// writes, and the cut that lets a resumed run continue its log where its checkpoint stood.

#include <cstdint>
#include <string>

#include "shared/posixfile.h"
#include "shared/statisticsrecord.h"

namespace tavo {

// The log's records as the log's number lines, or as rows of CSV under its header.
enum class LogForm { lines, csv };

class BatchLog {
 public:
  BatchLog() = default;
  // Opens (or creates) the log for appending.
  explicit BatchLog(const std::string& path);
  // Writes to `file`, open for appending (and locked by the caller); a CSV file that is empty
  // gets its header first.
  explicit BatchLog(PosixFile file, LogForm form = LogForm::lines);

  bool isOpen() const { return file_.isOpen(); }
  const std::string& name() const { return file_.name(); }
  off_t length() const { return file_.length(); }
  void add(const StatisticsRecord& record);
  // Everything added so far goes to the file. What a failure or a signal left unwritten stays
  // for the next flush, and nothing is written twice.
  void flush();
  void close();

 private:
  PosixFile file_;
  LogForm form_ = LogForm::lines;
  bool stream_ = false;  // a pipe or a device, not a plain file
  std::string buffer_;
};

// What cutting a log after a cycle number removed.
struct LogCut {
  std::uint64_t records = 0;  // whole records removed
  bool partial = false;       // an incomplete last record was removed too
};

// The file given is not a statistics log: it is left as it was.
struct NotALog {
  std::string file;
};

// Removes from the end of the log every whole record whose cycle number is above `cycle`, and
// an incomplete last record: what a run killed after its checkpoint had already logged. Only a
// plain file whose every line is one of the log's number lines is cut (NotALog otherwise);
// a pipe or a device is left alone.
LogCut cutLogAfter(const std::string& path, double cycle);

// The same for a CSV file of the log's records: the rows after the header whose cycle is above
// `cycle`, at the end, and an incomplete last row. A file that does not begin with the header
// or holds a row that is not whole numbers is NotALog.
LogCut cutCsvAfter(const std::string& path, double cycle);

// Whether `line` (without its line end) can be a line of the log: a number text, short.
bool isLogLine(std::string_view line);

}  // namespace tavo
