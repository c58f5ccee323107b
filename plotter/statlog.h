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

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/statisticsrecord.h"

namespace tavo {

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

  // Reads past up to `count` lines without looking at them; gives how many there were.
  std::uint64_t skipLines(std::uint64_t count);

  // Small enough to stay in the cache and be reused, large enough that the system calls
  // cost little beside the scanning.
  static constexpr std::size_t defaultBufferBytes = std::size_t{1} << 16;

 private:
  // Makes sure unread bytes are in the buffer; false at the end of the file.
  bool fill();
  // After a CR, an LF at the start of what follows still belongs to that line end.
  void consumeLfAfterCr();
  // Reads past the rest of a line whose start nextLine already gave out.
  void discardRestOfLine();
  std::uint64_t skipWholeBlocks(std::uint64_t count);

  int descriptor_ = -1;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool endOfFile_ = false;
  bool lfMayFollow_ = false;   // the last line ended at a CR
  bool midLine_ = false;       // skipLines stopped for more bytes inside a line
  bool restToDiscard_ = false; // nextLine gave out only the start of an overlong line
};

// The first pass: the number of whole records. A last record with fewer than twelve lines is
// not counted.
std::uint64_t countRecords(const std::string& path);

}  // namespace tavo
