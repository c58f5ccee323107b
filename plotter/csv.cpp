#include "plotter/csv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "plotter/recordreader.h"
#include "plotter/statlog.h"
#include "shared/cpufeatures.h"
#include "shared/statisticsrecord.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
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
    if (record.digits[line].empty() || !fitsInt16(record.digits[line], record.negative[line]))
      return false;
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
__extension__ using WindowMask = unsigned __int128;

struct WindowMasks {
  WindowMask lf = 0, other = 0;  // LFs, and every byte that is no digit
  WindowMask blank = 0, zero = 0;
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
  return static_cast<WindowMask>(maskOf64(window, marks)) |
         static_cast<WindowMask>(maskOf64(window + 64, marks)) << 64;
}

WindowMasks masksOf(const char* window) {
  WindowMasks masks;
  masks.lf =
      maskOf(window, [](__m128i bytes) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')); });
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
std::size_t quickRecordFromBytes(std::string_view bytes, char*& end) {
  const WindowMasks masks = masksOf(bytes.data());
  const WindowMask valid =
      bytes.size() >= windowBytes ? ~WindowMask{0} : (WindowMask{1} << bytes.size()) - 1;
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
  const WindowMask span =
      last == windowBytes - 1 ? ~WindowMask{0} : (WindowMask{1} << (last + 1)) - 1;
  // Apart from the digits, a line holds only its sign, its blank, CR and LF; which byte each of
  // them is shows below.
  const WindowMask lf = masks.lf & span;
  const WindowMask starts = ((lf << 1) | 1) & span;
  if ((masks.other & span) != (starts | lf >> 1 | lf >> 2 | lf)) return 0;
  const char* const record = bytes.data();
  int start = 0;
  bool odd = false;
  for (std::size_t line = 0; line < linesPerRecord; ++line) {
    const int length = ends[line] - start;
    const char sign = record[start];
    // A sign other than a blank or "-", no digit, a leading zero, no blank and CR at the end.
    odd = odd || (sign != ' ' && sign != '-') || length < 4 ||
          (record[start + 1] == '0' && length > 4) || record[ends[line] - 1] != '\r' ||
          record[ends[line] - 2] != ' ';
    if (!odd) {
      const std::string_view value(record + start + 1, static_cast<std::size_t>(length - 3));
      odd = line == 0 ? value.size() > exactCycleDigits : !fitsInt16(value, sign == '-');
    }
    start = ends[line] + 1;
  }
  if (odd) return 0;
  char* out = end;
  start = 0;
  for (std::size_t line = 0; line < linesPerRecord; ++line) {
    const auto count = static_cast<std::size_t>(ends[line] - start - 3);
    // Minus zero is written as zero.
    if (record[start] == '-' && (count > 1 || record[start + 1] != '0')) *out++ = '-';
    std::memcpy(out, record + start + 1, 16);
    out += count;
    *out++ = line + 1 < linesPerRecord ? ',' : '\n';
    start = ends[line] + 1;
  }
  end = out;
  return static_cast<std::size_t>(last + 1);
}

// For each mask of 8 bytes, the places of its set bits in order, and how many there are: the
// table by which a shuffle moves the kept bytes of 8 together.
struct PackTable {
  std::array<std::array<std::uint8_t, 8>, 256> places{};
  std::array<std::uint8_t, 256> counts{};
};

constexpr PackTable makePackTable() {
  PackTable table;
  for (int mask = 0; mask < 256; ++mask) {
    int count = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if ((mask >> bit & 1) != 0)
        table.places[std::size_t(mask)][std::size_t(count++)] = static_cast<std::uint8_t>(bit);
    }
    for (int rest = count; rest < 8; ++rest)
      table.places[std::size_t(mask)][std::size_t(rest)] = 0x80;
    table.counts[std::size_t(mask)] = static_cast<std::uint8_t>(count);
  }
  return table;
}

constexpr PackTable packTable = makePackTable();

// The five masks of one block of 16 bytes, put in place: `Block` is a constant, so that every
// shift is one too.
template <int Block>
__attribute__((target("ssse3,popcnt"), always_inline)) inline void addBlockMasks(
    const char* window, std::uint64_t (&masks)[5][2]) {
  constexpr int half = Block / 4;
  constexpr int shift = 16 * (Block % 4);
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + Block * 16));
  const auto bitsOf = [](__m128i marks) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(marks))) << shift;
  };
  const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>('0' + 128)));
  masks[0][half] |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
  masks[1][half] |= bitsOf(_mm_cmpgt_epi8(shifted, _mm_set1_epi8(-128 + 9)));
  masks[3][half] |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
  masks[4][half] |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('0')));
}

// The same with AVX2, 32 bytes a block.
template <int Block>
__attribute__((target("avx2,popcnt"), always_inline)) inline void addWideBlockMasks(
    const char* window, std::uint64_t (&masks)[5][2]) {
  constexpr int half = Block / 2;
  constexpr int shift = 32 * (Block % 2);
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + Block * 32));
  const __m256i shifted = _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>('0' + 128)));
  const auto lf =
      static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))));
  const auto other = static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_cmpgt_epi8(shifted, _mm256_set1_epi8(-128 + 9))));
  const auto blank =
      static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '))));
  const auto zero =
      static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('0'))));
  masks[0][half] |= static_cast<std::uint64_t>(lf) << shift;
  masks[1][half] |= static_cast<std::uint64_t>(other) << shift;
  masks[3][half] |= static_cast<std::uint64_t>(blank) << shift;
  masks[4][half] |= static_cast<std::uint64_t>(zero) << shift;
}

template <int... Blocks>
__attribute__((target("avx2,popcnt"), always_inline)) inline WindowMasks wideMasksOf(
    const char* window, std::integer_sequence<int, Blocks...>) {
  std::uint64_t halves[5][2] = {};
  (addWideBlockMasks<Blocks>(window, halves), ...);
  WindowMasks masks;
  masks.lf = static_cast<WindowMask>(halves[0][0]) | static_cast<WindowMask>(halves[0][1]) << 64;
  masks.other = static_cast<WindowMask>(halves[1][0]) | static_cast<WindowMask>(halves[1][1]) << 64;
  masks.blank = static_cast<WindowMask>(halves[3][0]) | static_cast<WindowMask>(halves[3][1]) << 64;
  masks.zero = static_cast<WindowMask>(halves[4][0]) | static_cast<WindowMask>(halves[4][1]) << 64;
  return masks;
}

// All five masks in one sweep over the window, each block loaded once.
template <int... Blocks>
__attribute__((target("ssse3,popcnt"), always_inline)) inline WindowMasks allMasksOf(
    const char* window, std::integer_sequence<int, Blocks...>) {
  std::uint64_t halves[5][2] = {};
  (addBlockMasks<Blocks>(window, halves), ...);
  const auto whole = [&halves](int mask) {
    return static_cast<WindowMask>(halves[mask][0]) | static_cast<WindowMask>(halves[mask][1])
                                                          << 64;
  };
  WindowMasks masks;
  masks.lf = whole(0);
  masks.other = whole(1);
  masks.blank = whole(3);
  masks.zero = whole(4);
  return masks;
}

// The bit of the `rank`th set bit (from 0) of `mask`, which has more than `rank` of them.
int placeOfSetBit(WindowMask mask, int rank) {
  auto low = static_cast<std::uint64_t>(mask);
  const int inLow = __builtin_popcountll(low);
  const bool high = rank >= inLow;
  std::uint64_t bits = high ? static_cast<std::uint64_t>(mask >> 64) : low;
  for (int skip = high ? rank - inLow : rank; skip > 0; --skip) bits &= bits - 1;
  return (high ? 64 : 0) + __builtin_ctzll(bits);
}

// The same as quickRecordFromBytes, for processors with SSSE3, without a step per line: the
// record's CSV line is its digits and LFs, each LF a comma, the last one the line end. Masks of the
// whole record check its form; the kept bytes are packed 8 at a time. Records with a value of five
// digits or a "-" go the other way. Most records fit in 96 bytes, whose masks are quicker to make;
// the others are looked at again with the whole window.
template <int Blocks>
__attribute__((target("ssse3,popcnt"), always_inline)) inline std::size_t packedRecordFromMasks(
    std::string_view bytes, const WindowMasks& masks, char*& end) {
  constexpr std::size_t coveredBytes = Blocks * 16;
  const WindowMask valid =
      bytes.size() >= coveredBytes
          ? (coveredBytes == windowBytes ? ~WindowMask{0} : (WindowMask{1} << coveredBytes) - 1)
          : (WindowMask{1} << bytes.size()) - 1;
  const WindowMask lfs = masks.lf & valid;
  if (__builtin_popcountll(static_cast<std::uint64_t>(lfs)) +
          __builtin_popcountll(static_cast<std::uint64_t>(lfs >> 64)) <
      linesPerRecord) {
    return 0;
  }
  const int last = placeOfSetBit(lfs, linesPerRecord - 1);
  const int firstEnd = placeOfSetBit(lfs, 0);
  const WindowMask span =
      last == windowBytes - 1 ? ~WindowMask{0} : (WindowMask{1} << (last + 1)) - 1;
  const WindowMask lf = masks.lf & span;
  const WindowMask starts = ((lf << 1) | 1) & span;
  const WindowMask digits = ~masks.other & span;
  const WindowMask afterCycle = ~((WindowMask{1} << (firstEnd + 1)) - 1);
  const WindowMask valueDigits = digits & afterCycle;
  // Each line: a blank, digits, a blank, one more byte that is no digit (the CR, as the
  // simulator writes it), LF. That last byte ends the line only where it is a CR, and the
  // number reads the same whatever it is, so it need not be told apart.
  const WindowMask blanks = starts | lf >> 2;
  const bool plain =
      (masks.other & span) == (starts | lf >> 1 | lf >> 2 | lf) &&
      (masks.blank & blanks) == blanks && ((starts << 1) & masks.other & span) == 0 &&
      ((starts << 1) & masks.zero & (digits >> 1)) == 0 &&
      firstEnd - 3 <= static_cast<int>(exactCycleDigits) &&
      (valueDigits & valueDigits >> 1 & valueDigits >> 2 & valueDigits >> 3 & valueDigits >> 4) ==
          0;
  if (!plain) return 0;
  const WindowMask keep = (digits | lf) & span;
  // A local pointer: stores through it cannot change it, which they could for a reference.
  char* out = end;
  // Every group of the window, also those past the record: they keep nothing, and a fixed
  // count of steps never mispredicts.
  for (std::size_t group = 0; group < static_cast<std::size_t>(Blocks); ++group) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + group * 16));
    const __m128i lfBytes = _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'));
    block =
        _mm_or_si128(_mm_andnot_si128(lfBytes, block), _mm_and_si128(lfBytes, _mm_set1_epi8(',')));
    const auto kept = static_cast<unsigned>(static_cast<std::uint16_t>(keep >> (group * 16)));
    const unsigned low = kept & 0xFF;
    const unsigned high = kept >> 8;
    std::uint64_t lowPlaces = 0;
    std::uint64_t highPlaces = 0;
    std::memcpy(&lowPlaces, packTable.places[low].data(), 8);
    std::memcpy(&highPlaces, packTable.places[high].data(), 8);
    // The high half's places count from byte 8; the unused ones (0x80) stay above 0x7F, unused.
    highPlaces += 0x0808080808080808u;
    const __m128i packedLow =
        _mm_shuffle_epi8(block, _mm_cvtsi64_si128(static_cast<long long>(lowPlaces)));
    const __m128i packedHigh =
        _mm_shuffle_epi8(block, _mm_cvtsi64_si128(static_cast<long long>(highPlaces)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packedLow);
    out += packTable.counts[low];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packedHigh);
    out += packTable.counts[high];
  }
  out[-1] = '\n';
  end = out;
  return static_cast<std::size_t>(last + 1);
}

template <int Blocks>
__attribute__((target("ssse3,popcnt"))) std::size_t packedRecordFromBytes(std::string_view bytes,
                                                                          char*& end) {
  return packedRecordFromMasks<Blocks>(
      bytes, allMasksOf(bytes.data(), std::make_integer_sequence<int, Blocks>{}), end);
}

template <int Blocks>
__attribute__((target("avx2,popcnt"))) std::size_t widePackedRecordFromBytes(std::string_view bytes,
                                                                             char*& end) {
  return packedRecordFromMasks<Blocks>(
      bytes, wideMasksOf(bytes.data(), std::make_integer_sequence<int, Blocks / 2>{}), end);
}
#endif

}  // namespace

namespace {

// The record at the reader's place, taken straight from its bytes in the quickest way the
// processor has; 0 when it needs the general reading.
std::size_t quickRecord(LogReader& reader, char*& out) {
#if defined(__SSE2__)
  // Read past the window, the buffer's padding keeps the loads inside it.
  const std::string_view bytes = reader.buffered(windowBytes);
  std::size_t taken = 0;
  if (hasAvx2()) {
    taken = widePackedRecordFromBytes<6>(bytes, out);
    if (taken == 0) taken = widePackedRecordFromBytes<8>(bytes, out);
  } else if (hasSsse3()) {
    taken = packedRecordFromBytes<6>(bytes, out);
    if (taken == 0) taken = packedRecordFromBytes<8>(bytes, out);
  }
  if (taken == 0) taken = quickRecordFromBytes(bytes, out);
  reader.consume(taken);
  return taken;
#else
  (void)reader;
  (void)out;
  return 0;
#endif
}

// Collects the text in a buffer of its own and hands it on in pieces of flushBytes.
class Pieces {
 public:
  explicit Pieces(const TextSink& sink) : sink_(sink) {}
  char*& end() { return end_; }
  void flushWhenFull() {
    if (static_cast<std::size_t>(end_ - buffer_.data()) >= flushBytes) flush();
  }
  void flush() {
    if (end_ != buffer_.data())
      sink_(std::string_view(buffer_.data(), static_cast<std::size_t>(end_ - buffer_.data())));
    end_ = buffer_.data();
  }
  void append(std::string_view text) {
    // A line of the general form is longer only for a cycle number of many digits.
    if (static_cast<std::size_t>(end_ - buffer_.data()) + text.size() > buffer_.size()) flush();
    if (text.size() > buffer_.size()) {
      sink_(text);
      return;
    }
    end_ = std::copy(text.begin(), text.end(), end_);
  }

 private:
  const TextSink& sink_;
  std::vector<char> buffer_ = std::vector<char>(flushBytes + longestQuickLine);
  char* end_ = buffer_.data();
};

}  // namespace

void writeCsv(const std::string& logPath, const TextSink& sink) {
  RecordReader reader(logPath);
  // The quick readers take a log's number lines straight from its bytes; a CSV's rows are read
  // one by one.
  const bool numberLines = reader.form() == LogForm::numberLines;
  Pieces pieces(sink);
  pieces.append(csvHeaderLine());
  RecordText record;
  std::string general;
  for (;;) {
    if (!numberLines || quickRecord(reader.lines(), pieces.end()) == 0) {
      if (!reader.nextRecord(record)) break;
      if (!quickLine(record, pieces.end())) {
        general.clear();
        appendCsvLine(general, reader.valuesOf(record));
        pieces.append(general);
      }
    }
    pieces.flushWhenFull();
  }
  pieces.flush();
}

}  // namespace tavo
