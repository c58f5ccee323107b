#pragma once
// The statistics log's writer, for the interactive program and batch runs alike: records
// gathered in a buffer and written out by the caller's rhythm (a batch run in large writes,
// the interactive program whole at each cycle's end).

#include <sys/types.h>

#include <string>

#include "shared/posixfile.h"
#include "shared/statisticsrecord.h"

namespace tavo {

// The log's records as the log's number lines, or as rows of CSV under its header.
enum class LogForm { lines, csv };

class LogWriter {
 public:
  LogWriter() = default;
  // Opens (or creates) the log for appending.
  explicit LogWriter(const std::string& path);
  // Writes to `file`, open for appending (and locked by the caller, if need be); a CSV file that
  // is empty gets its header first. A file open for the log is a log's writer.
  LogWriter(PosixFile file, LogForm form = LogForm::lines);  // NOLINT(*-explicit-*)

  bool isOpen() const { return file_.isOpen(); }
  const std::string& name() const { return file_.name(); }
  int descriptor() const { return file_.descriptor(); }
  off_t length() const { return file_.length(); }
  // Gathers the record; a full buffer goes out.
  void add(const StatisticsRecord& record);
  // Adds the record and writes everything at once. What a failure leaves unwritten is
  // dropped: the interactive program ends on it and never writes it later.
  void write(const StatisticsRecord& record);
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

}  // namespace tavo
