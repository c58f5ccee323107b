#pragma once
// Reading a statistics log: twelve lines to a record, one value to a line, read as a stream so
// that memory stays the same whatever the log's size.
//
//   line 1       cycle number (the cycle that starts after the logged one)
//   line 2       living individuals
//   line 3       mutation frequency
//   lines 4-11   map positions with terrain digit 0 to 7
//   line 12      species
//
// Each line is the value's number text and a CR LF. A line ends at CR (an LF right after it
// belongs to it) or at a lone LF, so a log whose line ends were changed to LF reads the same.
// Text after the last line end is a last line of its own.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/statisticsrecord.h"

namespace tavo {

// One record's twelve lines as the reader found them, valid until the reader reads on. A line
// in the plain form the simulator writes, blanks around an optional "-" and decimal digits,
// also comes as its digits without leading zeros ("0" for zero), which is all most readers
// need; any other line has no digits here and is read by its text.
struct RecordText {
  std::array<std::string_view, linesPerRecord> lines{};
  std::array<std::string_view, linesPerRecord> digits{};
  std::array<bool, linesPerRecord> negative{};
  // The texts lie in the reader's buffer, which may be read 16 bytes past any of them.
  bool padded = false;
};

// Line `line` of the record is `text`, with its digits where it is in the plain form.
void setRecordLine(RecordText& record, int line, std::string_view text);

// The value of one log line: blanks and tabs ignored wherever they stand, the number their
// removal leaves at the start, 0 when there is none.
double logLineValue(const RecordText& record, int line);

// The record's values: the cycle number as it is, the other eleven to the nearest 16-bit
// integer (Failure 6 when one does not fit).
StatisticsRecord statisticsRecordOf(const RecordText& record);

// The same for a row of a CSV table, which tavo batch --csv writes for a world of any size:
// the individuals, the terrains' positions and the species to the nearest 32-bit integer, the
// mutation frequency 16-bit (Failure 6 when one does not fit).
StatisticsRecord tableRecordOf(const RecordText& record);

// Where a reader stands between two lines: the file offset of the next byte to read, and
// whether the last line ended at a CR whose LF may still come.
struct LogPosition {
  std::uint64_t offset = 0;
  bool afterCr = false;
};

// What tells a file's content apart from a later one: which file it is, its size, when it
// was last written.
struct FileState {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const FileState&) const = default;
};

class LogReader {
 public:
  // Opens the log for reading; a name that cannot be opened is the Failure for its errno.
  explicit LogReader(const std::string& path, std::size_t bufferBytes = defaultBufferBytes);
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // The next line without its line end, valid until the next call; nothing at the end of the
  // file. A line longer than the buffer comes as its first bufferBytes characters, which hold
  // more than any number needs.
  std::optional<std::string_view> nextLine();

  // The next whole record; false at the end of the file, also where the file ends inside a
  // record (its lines are then read past).
  bool nextRecord(RecordText& record);

  // The unread bytes, at least `wanted` of them while the file has more (never more than the
  // buffer holds), for readers that take whole lines straight from the bytes; the buffer may
  // be read paddingBytes past the view's end. Valid until the reader reads on.
  std::string_view buffered(std::size_t wanted) {
    // Called once a record: the common case stays here, without a call.
    if (!restToDiscard_ && !lfMayFollow_ && end_ - begin_ >= wanted) {
      return std::string_view(buffer_.data() + begin_, end_ - begin_);
    }
    return bufferedAfterRefill(wanted);
  }
  // Takes the first `bytes` of the view, which end just after an LF.
  void consume(std::size_t bytes) { begin_ += std::min(bytes, end_ - begin_); }

  // The position after the last line read or skipped; seek goes back to one. A seek to a
  // position that no longer starts a line (the file was written over) is refused: false.
  LogPosition position() const;
  bool seek(const LogPosition& position);
  // The file's state now; a failure to learn it is a Failure.
  FileState fileState() const;

  // Reads past up to `count` lines without looking at them; gives how many there were.
  std::uint64_t skipLines(std::uint64_t count);

  // Small enough to stay in the cache and be reused, large enough that the system calls
  // cost little beside the scanning.
  static constexpr std::size_t defaultBufferBytes = std::size_t{1} << 16;
  // Bytes behind the buffered ones that quick scans may read.
  static constexpr std::size_t paddingBytes = 128;

 private:
  std::string_view bufferedAfterRefill(std::size_t wanted);
  // Makes sure unread bytes are in the buffer; false at the end of the file.
  bool fill();
  // After a CR, an LF at the start of what follows still belongs to that line end.
  void consumeLfAfterCr();
  // Reads past the rest of a line whose start nextLine already gave out.
  void discardRestOfLine();
  std::uint64_t skipWholeBlocks(std::uint64_t count);
  // A record whose twelve lines all lie in the buffer, taken in one sweep; false when it
  // reaches past the buffer's end, and nothing is then taken.
  bool recordInBuffer(RecordText& record);

  std::array<std::string, linesPerRecord> heldLines_;  // lines of records read across refills

  int descriptor_ = -1;
  std::size_t capacity_ = 0;
  std::vector<char> buffer_;  // capacity_ bytes, and a 0 after the buffered ones
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t offsetOfEnd_ = 0;  // the file offset of the byte after the buffered ones
  std::size_t nextReadBytes_ = 0;  // less than the buffer right after a seek
  bool endOfFile_ = false;
  bool lfMayFollow_ = false;    // the last line ended at a CR
  bool midLine_ = false;        // skipLines stopped for more bytes inside a line
  bool restToDiscard_ = false;  // nextLine gave out only the start of an overlong line
};

// The number of whole twelve-line groups in the file, whatever its lines hold. A last group
// with fewer than twelve lines is not counted.
std::uint64_t countRecords(const std::string& path);

}  // namespace tavo
