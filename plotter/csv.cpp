#include "plotter/csv.h"

#include <array>
#include <cstring>
#include <vector>

#include "plotter/statlog.h"
#include "shared/statisticsrecord.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavo {

namespace {

constexpr std::size_t flushBytes = std::size_t{1} << 16;
// A line of the quick form is at most 16 characters of cycle number, eleven of 7 and an LF,
// and the last copy may write 16 bytes.
constexpr std::size_t longestQuickLine = 16 + 11 * 7 + 1 + 16;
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
    if (record.padded && digits.size() <= 16) {
      // A copy of fixed size is one move; what it copies past the digits is overwritten next.
      std::memcpy(out, digits.data(), 16);
    } else {
      std::memcpy(out, digits.data(), digits.size());
    }
    out += digits.size();
    *out++ = line + 1 < linesPerRecord ? ',' : '\n';
  }
  return true;
}

#if defined(__SSE2__)
// A record in the exact form the simulator writes takes at most 11 x 9 + 19 bytes; a window
// of 128 holds it.
constexpr std::size_t windowBytes = 128;
// Bit k for byte k of the window.
__extension__ typedef unsigned __int128 WindowMask;

struct WindowMasks {
  WindowMask lf = 0, other = 0;  // LFs, and every byte that is no digit
};

// The bytes of 64 at `bytes` that `marks` picks, as a mask: four blocks of 16, unrolled.
template <typename Marks>
std::uint64_t maskOf64(const char* bytes, Marks marks) {
  const auto block = [&](int k) {
    const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(marks(loaded))));
  };
  return block(0) | block(1) << 16 | block(2) << 32 | block(3) << 48;
}

template <typename Marks>
WindowMask maskOf(const char* window, Marks marks) {
  return static_cast<WindowMask>(maskOf64(window, marks)) | static_cast<WindowMask>(maskOf64(window + 64, marks)) << 64;
}

WindowMasks masksOf(const char* window) {
  WindowMasks masks;
  masks.lf = maskOf(window, [](__m128i bytes) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')); });
  // '0' to '9' moved to the ten smallest signed bytes; everything else compares greater.
  masks.other = maskOf(window, [](__m128i bytes) {
    const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>('0' + 128)));
    return _mm_cmpgt_epi8(shifted, _mm_set1_epi8(-128 + 9));
  });
  return masks;
}

// The CSV line of the record at the start of `bytes`, when all its twelve lines have the exact
// form " 12 \r\n" or "-3 \r\n" (no leading zeros) and its values fit: the bytes it took, or 0
// (nothing written) for any other record. Finds the line ends of the whole record at once, so
// that the lines are checked side by side rather than one after the other.
std::size_t quickRecordFromBytes(std::string_view bytes, char*& out) {
  const WindowMasks masks = masksOf(bytes.data());
  const WindowMask valid = bytes.size() >= windowBytes ? ~WindowMask{0} : (WindowMask{1} << bytes.size()) - 1;
  // The line ends, taken from each half of the window in turn.
  std::array<int, linesPerRecord> ends{};
  std::size_t found = 0;
  const WindowMask lfs = masks.lf & valid;
  for (int half = 0; half < 2; ++half) {
    auto bits = static_cast<std::uint64_t>(lfs >> (64 * half));
    while (bits != 0 && found < linesPerRecord) {
      ends[found++] = 64 * half + __builtin_ctzll(bits);
      bits &= bits - 1;
    }
  }
  if (found < linesPerRecord) return 0;
  const int last = ends[linesPerRecord - 1];
  const WindowMask span = last == windowBytes - 1 ? ~WindowMask{0} : (WindowMask{1} << (last + 1)) - 1;
  // Apart from the digits, a line holds only its sign, its blank, CR and LF; which byte each of
  // them is shows below.
  const WindowMask lf = masks.lf & span;
  const WindowMask starts = ((lf << 1) | 1) & span;
  if ((masks.other & span) != (starts | lf >> 1 | lf >> 2 | lf)) return 0;
  // Written at once; taken back when a value turns out too long.
  const char* const record = bytes.data();
  char* const lineStart = out;
  int start = 0;
  bool longValues = false;
  bool odd = false;
  for (std::size_t line = 0; line < linesPerRecord; ++line) {
    const auto count = static_cast<std::size_t>(ends[line] - start - 3);
    longValues |= count > (line == 0 ? exactCycleDigits : 4);
    const char sign = record[start];
    // A sign other than a blank or "-", no digit, a leading zero, no blank and CR at the end.
    // Combined without branches: each test is almost always false.
    odd |= static_cast<bool>(static_cast<int>(sign != ' ' && sign != '-') | static_cast<int>(ends[line] - start < 4) |
                             static_cast<int>(record[start + 1] == '0' && count > 1) |
                             static_cast<int>(record[ends[line] - 1] != '\r') | static_cast<int>(record[ends[line] - 2] != ' '));
    // Minus zero is written as zero.
    if (sign == '-' && (count > 1 || record[start + 1] != '0')) *out++ = '-';
    std::memcpy(out, record + start + 1, 16);
    out += count;
    *out++ = line + 1 < linesPerRecord ? ',' : '\n';
    start = ends[line] + 1;
  }
  if (odd) {
    out = lineStart;
    return 0;
  }
  if (longValues) {
    start = ends[0] + 1;
    for (std::size_t line = 1; line < linesPerRecord; ++line) {
      const std::string_view value(record + start + 1, static_cast<std::size_t>(ends[line] - start - 3));
      if (!fitsInt16(value, record[start] == '-')) {
        out = lineStart;
        return 0;
      }
      start = ends[line] + 1;
    }
    if (ends[0] - 3 > static_cast<int>(exactCycleDigits)) {
      out = lineStart;
      return 0;
    }
  }
  return static_cast<std::size_t>(last + 1);
}
#endif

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
  for (;;) {
#if defined(__SSE2__)
    // Read past the window, the buffer's padding keeps the loads inside it.
    const std::string_view bytes = reader.buffered(windowBytes);
    if (const std::size_t taken = quickRecordFromBytes(bytes, out); taken > 0) {
      reader.consume(taken);
      if (static_cast<std::size_t>(out - start) >= flushBytes) {
        sink(std::string_view(start, static_cast<std::size_t>(out - start)));
        out = start;
      }
      continue;
    }
#endif
    if (!reader.nextRecord(record)) break;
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
