#include "plotter/statlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "shared/cpufeatures.h"
#include "shared/failures.h"
#include "shared/numbers.h"
#include "shared/retry.h"
#include "shared/signals.h"
#include "shared/systemcalls.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tavo {

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

const char* findLineEnd(const char* from, const char* to) {
  while (from != to && !isLineEnd(*from)) ++from;
  return from;
}

#if defined(__SSE2__)
constexpr std::size_t blockBytes = 16;
// Blocks counted together in byte-wide counters, which must not overflow.
constexpr std::size_t blocksPerRun = 255;

// Marks (0xFF) on the bytes of the block at `block` that end a line: every LF, and every CR
// not followed by an LF. `block[16]` must be readable, because a CR LF across two blocks ends
// its line at the LF.
__m128i lineEndMarks(const char* block) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const __m128i following = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 1));
  const __m128i lfs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
  const __m128i crs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'));
  const __m128i lfsFollowing = _mm_cmpeq_epi8(following, _mm_set1_epi8('\n'));
  return _mm_or_si128(lfs, _mm_andnot_si128(lfsFollowing, crs));
}

std::uint64_t sumOfBytes(__m128i counters) {
  const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
  return static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// The line ends among `blocks` blocks from `start`.
std::uint64_t lineEndsInBlocks(const char* start, std::size_t blocks) {
  __m128i counters = _mm_setzero_si128();
  for (std::size_t block = 0; block < blocks; ++block) {
    counters = _mm_sub_epi8(counters, lineEndMarks(start + block * blockBytes));
  }
  return sumOfBytes(counters);
}
#endif

#if defined(__x86_64__)
constexpr std::size_t wideBlockBytes = 32;

// Passes over whole 32-byte blocks from `at` while they end fewer lines than `count` (so the
// one that would reach it is left to the byte-by-byte search), counting their line ends as
// the SSE2 marks above do. The byte after a block must be below `end`. Gives the line ends
// passed over; `at` moves past the blocks.
__attribute__((target("avx2,popcnt"))) inline std::uint64_t lineEndsOfWideBlock(const char* at) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const auto lfs = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))));
  const auto crs = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r'))));
  const std::uint32_t lfsFollowing =
      lfs >> 1 | static_cast<std::uint32_t>(at[wideBlockBytes] == '\n') << 31;
  return static_cast<std::uint64_t>(__builtin_popcount(lfs) +
                                    __builtin_popcount(crs & ~lfsFollowing));
}

// The line ends of `blocks` (at most 255) consecutive blocks, counted in byte-wide counters
// without a step per block; the byte after the last block must be readable.
__attribute__((target("avx2,popcnt"))) std::uint64_t lineEndsOfWideRun(const char* at,
                                                                       std::size_t blocks) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  __m256i counters = _mm256_setzero_si256();
  for (std::size_t block = 0; block < blocks; ++block) {
    const char* const start = at + block * wideBlockBytes;
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start));
    const __m256i following = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + 1));
    // Every LF, and every CR without an LF after it.
    const __m256i ends = _mm256_or_si256(
        _mm256_cmpeq_epi8(bytes, lf),
        _mm256_andnot_si256(_mm256_cmpeq_epi8(following, lf), _mm256_cmpeq_epi8(bytes, cr)));
    counters = _mm256_sub_epi8(counters, ends);
  }
  const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
  return static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0)) +
         static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 1)) +
         static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 2)) +
         static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 3));
}

__attribute__((target("avx2,popcnt"))) std::uint64_t skipWideBlocks(const char*& at,
                                                                    const char* end,
                                                                    std::uint64_t count) {
  std::uint64_t skipped = 0;
  for (;;) {
    // Runs too short to reach the count even if every byte ended a line go without a look
    // at each block; the last blocks before the count, one at a time.
    const auto available = static_cast<std::uint64_t>(end - at - 1) / wideBlockBytes;
    if (end - at <= static_cast<std::ptrdiff_t>(wideBlockBytes)) break;
    const std::uint64_t left = count - skipped;
    const std::uint64_t safe =
        std::min<std::uint64_t>({available, 255, (left - 1) / wideBlockBytes});
    if (safe >= 8) {
      skipped += lineEndsOfWideRun(at, static_cast<std::size_t>(safe));
      at += safe * wideBlockBytes;
      continue;
    }
    const std::uint64_t ends = lineEndsOfWideBlock(at);
    if (skipped + ends >= count) break;
    skipped += ends;
    at += wideBlockBytes;
  }
  return skipped;
}
#endif

bool isBlankByte(char c) { return c == ' ' || c == '\t'; }
bool isDigitByte(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The digits of a line in the plain form, without leading zeros; empty for any other line.
std::string_view plainDigits(std::string_view line, bool& negative) {
  std::size_t at = 0;
  while (at < line.size() && isBlankByte(line[at])) ++at;
  negative = at < line.size() && line[at] == '-';
  if (negative) ++at;
  const std::size_t first = at;
  while (at < line.size() && isDigitByte(line[at])) ++at;
  std::string_view digits = line.substr(first, at - first);
  while (at < line.size() && isBlankByte(line[at])) ++at;
  if (at != line.size() || digits.empty()) {
    negative = false;
    return {};
  }
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// Where a line ends (its CR or LF, or `end`), and, for the exact form the simulator writes
// (" 12 ", "-3 ": a blank or "-", digits without a leading zero, one blank), how many digits
// it has; 0 for any other line, which the general rule reads. Looks at 16 bytes at a time and
// may read up to 16 bytes past `end`.
struct LineScan {
  const char* end = nullptr;
  std::size_t plainDigits = 0;
};

LineScan scanLine(const char* start, const char* end) {
  LineScan scan;
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
  const auto lineEnds = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))));
  if (lineEnds == 0) {
    scan.end = findLineEnd(std::min(start + 16, end), end);
    return scan;
  }
  scan.end = std::min(start + __builtin_ctz(lineEnds), end);
  const auto length = static_cast<std::size_t>(scan.end - start);
  if (length < 3 || (start[0] != ' ' && start[0] != '-') || start[length - 1] != ' ') return scan;
  // Digits are the bytes from '0' to '9': shifted so that they are the 10 smallest signed ones.
  const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>('0' + 128)));
  const auto digitMask =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(shifted, _mm_set1_epi8(-128 + 10))));
  const std::size_t digits = length - 2;
  const unsigned wanted = ((1u << digits) - 1u) << 1;
  if ((digitMask & wanted) == wanted && (start[1] != '0' || digits == 1)) scan.plainDigits = digits;
#else
  scan.end = findLineEnd(start, end);
  const auto length = static_cast<std::size_t>(scan.end - start);
  if (length < 3 || (start[0] != ' ' && start[0] != '-') || start[length - 1] != ' ') return scan;
  for (std::size_t at = 1; at + 1 < length; ++at) {
    if (!isDigitByte(start[at])) return scan;
  }
  if (start[1] != '0' || length == 3) scan.plainDigits = length - 2;
#endif
  return scan;
}

// What the first read after a seek takes: the places a seek goes to lie a few records before
// the record wanted.
constexpr std::size_t readBytesAfterSeek = std::size_t{1} << 15;

// Fifteen decimal digits always fit a double exactly.
constexpr std::size_t exactDigits = 15;

// One read of the log, 0 at its end. A termination signal ends the reading: a read that waits
// (a pipe) returns EINTR for it, and a log that never ends (a device, a huge file) is looked
// at between reads.
std::size_t readSome(int descriptor, char* into, std::size_t bytes) {
  const ssize_t count =
      retryInterrupted([&] { return systemCalls().read(descriptor, into, bytes); });
  throwIfTerminated();
  if (count < 0) throwErrno(errno);
  return static_cast<std::size_t>(count);
}

}  // namespace

void setRecordLine(RecordText& record, int line, std::string_view text) {
  const auto at = std::size_t(line);
  record.lines[at] = text;
  bool negative = false;
  record.digits[at] = plainDigits(text, negative);
  record.negative[at] = negative;
}

double logLineValue(const RecordText& record, int line) {
  const std::string_view digits = record.digits[std::size_t(line)];
  if (digits.empty() || digits.size() > exactDigits)
    return readLogLine(record.lines[std::size_t(line)]);
  std::int64_t value = 0;
  for (const char digit : digits) value = value * 10 + (digit - '0');
  const double magnitude = static_cast<double>(value);
  return record.negative[std::size_t(line)] ? -magnitude : magnitude;
}

namespace {

std::int32_t toInt32(double value) {
  const double rounded = nearestEven(value);
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max()))
    throw Failure(failure::overflow);
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

StatisticsRecord tableRecordOf(const RecordText& record) {
  StatisticsRecord values;
  values.cycleNumber = logLineValue(record, 0);
  values.individuals = toInt32(logLineValue(record, 1));
  values.mutationFrequency = toInt16(logLineValue(record, 2));
  for (int k = 0; k < terrainClasses; ++k)
    values.terrainCounts[std::size_t(k)] = static_cast<float>(toInt32(logLineValue(record, 3 + k)));
  values.species = toInt32(logLineValue(record, 11));
  return values;
}

StatisticsRecord statisticsRecordOf(const RecordText& record) {
  std::array<double, linesPerRecord> values{};
  for (int line = 0; line < linesPerRecord; ++line)
    values[std::size_t(line)] = logLineValue(record, line);
  return recordFromValues(values);
}

LogReader::LogReader(const std::string& path, std::size_t bufferBytes)
    : capacity_(std::max<std::size_t>(bufferBytes, 2)),
      buffer_(capacity_ + paddingBytes, '\0'),
      nextReadBytes_(capacity_) {
  // The system would call an empty name missing; it is a bad name, as everywhere else.
  if (path.empty()) throw Failure(failure::badFileNameOrNumber);
  // Opening a pipe waits for its writer, until a termination signal ends the wait.
  throwIfTerminated();
  descriptor_ =
      retryInterrupted([&] { return systemCalls().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0); });
  if (descriptor_ < 0) throwErrno(errno, path);
  // A folder opens for reading but is no log. A log that cannot be looked at cannot be read.
  struct stat status {};
  int error = 0;
  if (systemCalls().fstat(descriptor_, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  }
  if (error != 0) {
    systemCalls().close(descriptor_);
    throwErrno(error, path);
  }
}

LogReader::~LogReader() {
  if (descriptor_ >= 0) systemCalls().close(descriptor_);
}

bool LogReader::fill() {
  if (begin_ < end_) return true;
  begin_ = end_ = 0;
  while (!endOfFile_) {
    // Right after a seek only a little is wanted: the record sought lies near.
    const std::size_t count =
        readSome(descriptor_, buffer_.data(), std::min(capacity_, nextReadBytes_));
    nextReadBytes_ = capacity_;
    if (count == 0) {
      endOfFile_ = true;
      break;
    }
    end_ = count;
    offsetOfEnd_ += count;
    buffer_[end_] = '\0';
    return true;
  }
  return false;
}

void LogReader::consumeLfAfterCr() {
  if (!lfMayFollow_ || !fill()) return;
  if (buffer_[begin_] == '\n') ++begin_;
  lfMayFollow_ = false;
}

void LogReader::discardRestOfLine() {
  while (restToDiscard_ && fill()) {
    const char* from = buffer_.data() + begin_;
    const char* found = findLineEnd(from, buffer_.data() + end_);
    begin_ += static_cast<std::size_t>(found - from);
    if (begin_ == end_) continue;
    lfMayFollow_ = buffer_[begin_++] == '\r';
    restToDiscard_ = false;
  }
  restToDiscard_ = false;
}

std::optional<std::string_view> LogReader::nextLine() {
  discardRestOfLine();
  consumeLfAfterCr();
  std::size_t scanned = 0;  // bytes after begin_ known to hold no line end
  for (;;) {
    const char* from = buffer_.data() + begin_;
    const char* found = findLineEnd(from + scanned, buffer_.data() + end_);
    if (found != buffer_.data() + end_) {
      const std::string_view line(from, static_cast<std::size_t>(found - from));
      lfMayFollow_ = *found == '\r';
      begin_ = static_cast<std::size_t>(found - buffer_.data()) + 1;
      return line;
    }
    scanned = end_ - begin_;
    if (scanned == capacity_) {
      begin_ = end_;
      restToDiscard_ = true;
      return std::string_view(buffer_.data(), capacity_);
    }
    // Keep the started line at the front and read on behind it.
    std::memmove(buffer_.data(), from, scanned);
    begin_ = 0;
    end_ = scanned;
    std::size_t count = 0;
    if (!endOfFile_) {
      count = readSome(descriptor_, buffer_.data() + end_, capacity_ - end_);
      endOfFile_ = count == 0;
    }
    if (count > 0) {
      end_ += count;
      offsetOfEnd_ += count;
      buffer_[end_] = '\0';
      continue;
    }
    begin_ = end_ = 0;
    if (scanned == 0) return std::nullopt;
    return std::string_view(buffer_.data(), scanned);
  }
}

bool LogReader::recordInBuffer(RecordText& record) {
  const char* const end = buffer_.data() + end_;
  const char* at = buffer_.data() + begin_;
  for (std::size_t line = 0; line < linesPerRecord; ++line) {
    const char* const start = at;
    // Reading up to 16 bytes past the buffered ones is safe: the buffer has room behind them.
    const LineScan scan = scanLine(start, end);
    if (scan.end == end) return false;
    const std::string_view text(start, static_cast<std::size_t>(scan.end - start));
    record.lines[line] = text;
    if (scan.plainDigits > 0) {
      record.digits[line] = text.substr(1, scan.plainDigits);
      record.negative[line] = *start == '-';
    } else {
      bool negative = false;
      record.digits[line] = plainDigits(text, negative);
      record.negative[line] = negative;
    }
    at = scan.end;
    if (*at == '\r') {
      // Whether an LF follows shows only with the next read.
      if (at + 1 == end) return false;
      if (at[1] == '\n') ++at;
    }
    ++at;
  }
  begin_ = static_cast<std::size_t>(at - buffer_.data());
  record.padded = true;
  return true;
}

std::string_view LogReader::bufferedAfterRefill(std::size_t wanted) {
  discardRestOfLine();
  consumeLfAfterCr();
  wanted = std::min(wanted, capacity_);
  if (end_ - begin_ < wanted && !endOfFile_) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < wanted && !endOfFile_) {
      const std::size_t count = readSome(descriptor_, buffer_.data() + end_, capacity_ - end_);
      if (count == 0) endOfFile_ = true;
      end_ += count;
      offsetOfEnd_ += count;
    }
    buffer_[end_] = '\0';
  }
  return std::string_view(buffer_.data() + begin_, end_ - begin_);
}

FileState LogReader::fileState() const {
  // A state that cannot be learnt would match another that could not either: it is a failure.
  struct stat status {};
  if (systemCalls().fstat(descriptor_, &status) != 0) throwErrno(errno);
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::uint64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_mtim.tv_sec),
          static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

LogPosition LogReader::position() const { return {offsetOfEnd_ - (end_ - begin_), lfMayFollow_}; }

bool LogReader::seek(const LogPosition& position) {
  // Only a place just after a line end starts a line.
  if (position.offset > 0) {
    char before = 0;
    const ssize_t read = retryInterrupted([&] {
      return systemCalls().pread(descriptor_, &before, 1, static_cast<off_t>(position.offset - 1));
    });
    if (read != 1) return false;
    if (before != (position.afterCr ? '\r' : '\n') && !(before == '\r' && !position.afterCr))
      return false;
  }
  if (::lseek(descriptor_, static_cast<off_t>(position.offset), SEEK_SET) < 0) return false;
  begin_ = end_ = 0;
  buffer_[0] = '\0';
  offsetOfEnd_ = position.offset;
  endOfFile_ = false;
  lfMayFollow_ = position.afterCr;
  midLine_ = false;
  restToDiscard_ = false;
  nextReadBytes_ = std::min(capacity_, readBytesAfterSeek);
  return true;
}

bool LogReader::nextRecord(RecordText& record) {
  discardRestOfLine();
  consumeLfAfterCr();
  if (fill() && recordInBuffer(record)) return true;
  for (std::size_t line = 0; line < linesPerRecord; ++line) {
    const std::optional<std::string_view> text = nextLine();
    if (!text) return false;
    heldLines_[line].assign(*text);
    setRecordLine(record, static_cast<int>(line), heldLines_[line]);
  }
  record.padded = false;
  return true;
}

std::uint64_t LogReader::skipWholeBlocks(std::uint64_t count) {
  std::uint64_t skipped = 0;
#if defined(__x86_64__)
  if (hasAvx2()) {
    // A block goes while it ends fewer lines than are still to skip; the one that would reach
    // the count is left to the byte-by-byte search. The byte after a block must be in the buffer.
    const char* const start = buffer_.data() + begin_;
    const char* at = start;
    skipped = skipWideBlocks(at, buffer_.data() + end_, count);
    if (at != start) {
      begin_ = static_cast<std::size_t>(at - buffer_.data());
      const char last = at[-1];
      midLine_ = !(last == '\n' || (last == '\r' && at[0] != '\n'));
    }
    return skipped;
  }
#endif
#if defined(__SSE2__)
  // Blocks go while they end fewer lines than are still to skip, so the last line end is
  // always found byte by byte afterwards: in runs too short to reach the count even if full
  // of line ends, at the last one by one. The byte after a block must be in the buffer.
  while (end_ - begin_ > blockBytes) {
    const std::size_t available = (end_ - begin_ - 1) / blockBytes;
    const std::uint64_t left = count - skipped;
    // A run of fewer than left / 16 blocks cannot hold `left` line ends.
    const std::uint64_t safeBlocks = (left - 1) / blockBytes;
    const std::size_t blocks = std::max<std::size_t>(
        1,
        static_cast<std::size_t>(std::min<std::uint64_t>({available, blocksPerRun, safeBlocks})));
    const char* start = buffer_.data() + begin_;
    const std::uint64_t ends = lineEndsInBlocks(start, blocks);
    if (skipped + ends >= count) break;
    skipped += ends;
    begin_ += blocks * blockBytes;
    const char last = buffer_[begin_ - 1];
    midLine_ = !(last == '\n' || (last == '\r' && buffer_[begin_] != '\n'));
  }
#endif
  return skipped;
}

std::uint64_t LogReader::skipLines(std::uint64_t count) {
  discardRestOfLine();
  std::uint64_t skipped = 0;
  while (skipped < count) {
    consumeLfAfterCr();
    if (!fill()) break;
    skipped += skipWholeBlocks(count - skipped);
    const char* from = buffer_.data() + begin_;
    const char* found = findLineEnd(from, buffer_.data() + end_);
    begin_ += static_cast<std::size_t>(found - from);
    if (begin_ == end_) {
      midLine_ = midLine_ || found != from;
      continue;
    }
    lfMayFollow_ = buffer_[begin_++] == '\r';
    midLine_ = false;
    ++skipped;
  }
  if (skipped < count && midLine_) {
    midLine_ = false;
    ++skipped;
  }
  return skipped;
}

std::uint64_t countRecords(const std::string& path) {
  LogReader reader(path);
  return reader.skipLines(std::numeric_limits<std::uint64_t>::max()) / linesPerRecord;
}

}  // namespace tavo
