#include "plotter/statlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "shared/failures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

}  // namespace

LogReader::LogReader(const std::string& path, std::size_t bufferBytes)
    : buffer_(std::max<std::size_t>(bufferBytes, 2)) {
  // The system would call an empty name missing; it is a bad name, as everywhere else.
  if (path.empty()) throw Failure(failure::badFileNameOrNumber);
  do {
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) throwErrno(errno, path);
  // A folder opens for reading but is no log.
  struct stat status {};
  if (::fstat(descriptor_, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor_);
    throwErrno(EISDIR, path);
  }
}

LogReader::~LogReader() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool LogReader::fill() {
  if (begin_ < end_) return true;
  begin_ = end_ = 0;
  while (!endOfFile_) {
    const ssize_t count = ::read(descriptor_, buffer_.data(), buffer_.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      throwErrno(errno);
    }
    if (count == 0) {
      endOfFile_ = true;
      break;
    }
    end_ = static_cast<std::size_t>(count);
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
    if (scanned == buffer_.size()) {
      begin_ = end_;
      restToDiscard_ = true;
      return std::string_view(buffer_.data(), buffer_.size());
    }
    // Keep the started line at the front and read on behind it.
    std::memmove(buffer_.data(), from, scanned);
    begin_ = 0;
    end_ = scanned;
    ssize_t count = 0;
    while (!endOfFile_) {
      count = ::read(descriptor_, buffer_.data() + end_, buffer_.size() - end_);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) throwErrno(errno);
      if (count == 0) endOfFile_ = true;
      break;
    }
    if (count > 0) {
      end_ += static_cast<std::size_t>(count);
      continue;
    }
    begin_ = end_ = 0;
    if (scanned == 0) return std::nullopt;
    return std::string_view(buffer_.data(), scanned);
  }
}

std::uint64_t LogReader::skipWholeBlocks(std::uint64_t count) {
  std::uint64_t skipped = 0;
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
        1, static_cast<std::size_t>(std::min<std::uint64_t>({available, blocksPerRun, safeBlocks})));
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
