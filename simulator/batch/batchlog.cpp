#include "simulator/batch/batchlog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "shared/failures.h"
#include "shared/numbers.h"
#include "shared/statisticsrecord.h"
#include "shared/systemcalls.h"

namespace tavo {

namespace {

// The log read one byte at a time: every line checked, and the end of the last record whose
// cycle number is at most the one given kept.
class RecordScan {
 public:
  RecordScan(const std::string& path, double cycle) : path_(path), cycle_(cycle) {}

  // `c` is the byte before offset `end`.
  void take(char c, off_t end) {
    if (c != '\n') {
      if (line_.size() > longestLogLine) throw NotALog{path_};
      line_ += c;
      return;
    }
    if (!isLogLine(line_)) throw NotALog{path_};
    if (linesInRecord_ == 0) recordCycle_ = readLogLine(line_);
    line_.clear();
    if (++linesInRecord_ < linesPerRecord) return;
    if (recordCycle_ <= cycle_) {
      keep_ = end;
      cut_.records = 0;
    } else {
      ++cut_.records;
    }
    recordStart_ = end;
    linesInRecord_ = 0;
  }

  // The length to cut the file to, once all `length` bytes were taken.
  off_t finish(off_t length) {
    // A last line cut short is a log's when what there is of it could begin one.
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    if (!line_.empty() && !isLogLine(line_ + "0")) throw NotALog{path_};
    cut_.partial = length > recordStart_;
    return keep_;
  }

  const LogCut& cut() const { return cut_; }

 private:
  std::string path_;
  double cycle_ = 0;
  LogCut cut_;
  off_t keep_ = 0;         // the end of the last record that stays
  off_t recordStart_ = 0;  // where the record being read began
  int linesInRecord_ = 0;
  double recordCycle_ = 0;
  std::string line_;
};

}  // namespace

// Feeds every byte of a plain file to `scan` and cuts the file to the length it keeps; a pipe,
// a device or an empty file is left alone.
template <typename Scan>
LogCut cutAfterScan(const std::string& path, Scan& scan) {
  PosixFile file(path, OpenMode::readWriteCreate);
  if (!file.isRegularFile() || file.length() == 0) return {};
  std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
  off_t offset = 0;
  for (std::size_t got = 0; (got = file.readAt(chunk, offset)) > 0;) {
    for (std::size_t k = 0; k < got; ++k)
      scan.take(static_cast<char>(chunk[k]), offset + static_cast<off_t>(k) + 1);
    offset += static_cast<off_t>(got);
  }
  const off_t keep = scan.finish(offset);
  if (offset > keep && systemCalls().ftruncate(file.descriptor(), keep) != 0)
    throwErrno(errno, path);
  file.close();
  return scan.cut();
}

LogCut cutLogAfter(const std::string& path, double cycle) {
  RecordScan scan(path, cycle);
  return cutAfterScan(path, scan);
}

namespace {

// A row of the CSV file: whole numbers (a cycle may have a minus sign) and commas.
bool isCsvRow(std::string_view row) {
  return !row.empty() && row.size() <= 16 * linesPerRecord &&
         row.find_first_not_of("-0123456789,") == std::string_view::npos;
}

}  // namespace

// The CSV file read one byte at a time, as RecordScan reads the log.
class RowScan {
 public:
  RowScan(const std::string& path, double cycle) : path_(path), cycle_(cycle) {}

  // `c` is the byte before offset `end`.
  void take(char c, off_t end) {
    if (c != '\n') {
      if (line_.size() >= header_.size()) throw NotALog{path_};
      line_ += c;
      return;
    }
    if (inHeader_) {
      if (line_ + '\n' != header_) throw NotALog{path_};
      inHeader_ = false;
      keep_ = end;
    } else if (!isCsvRow(line_)) {
      throw NotALog{path_};
    } else if (std::strtod(line_.c_str(), nullptr) <= cycle_) {
      keep_ = end;
      cut_.records = 0;
    } else {
      ++cut_.records;
    }
    lineStart_ = end;
    line_.clear();
  }

  // The length to cut the file to, once all `length` bytes were taken.
  off_t finish(off_t length) {
    const bool begun =
        inHeader_ ? header_.compare(0, line_.size(), line_) == 0 : line_.empty() || isCsvRow(line_);
    if (!begun) throw NotALog{path_};
    cut_.partial = length > lineStart_;
    return keep_;
  }

  const LogCut& cut() const { return cut_; }

 private:
  std::string path_;
  double cycle_ = 0;
  std::string header_ = csvHeaderLine();
  bool inHeader_ = true;
  LogCut cut_;
  off_t keep_ = 0;
  off_t lineStart_ = 0;
  std::string line_;
};

LogCut cutCsvAfter(const std::string& path, double cycle) {
  RowScan scan(path, cycle);
  return cutAfterScan(path, scan);
}

}  // namespace tavo
