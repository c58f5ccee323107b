/*
 * Reads a PC Screen Font of either version, gzipped or plain, into glyph bitmaps and a map from
 * Unicode characters to glyph numbers. loadFont gathers the unpacked file in memory, and parseFont
 * picks the parser by the leading magic bytes. The parsers read through a bounds-checked view, so
 * a truncated font ends in a FontError. The Font constructor then settles once which glyph each of
 * the 256 code page bytes shows, which makes the later lookup by byte a plain array access.
 */
#include "plotter/graphics/font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "shared/codepage.h"
#include "shared/littleendian.h"

namespace tavo {

namespace {

// No console font comes near this; a larger file is not one.
constexpr std::size_t largestFontBytes = 8u << 20;

constexpr std::uint8_t psf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t psf1Has512 = 0x01;
constexpr std::uint8_t psf1HasTable = 0x02;
constexpr std::uint8_t psf1HasSequences = 0x04;
constexpr std::uint16_t psf1Separator = 0xFFFF;
constexpr std::uint16_t psf1SequenceStart = 0xFFFE;

constexpr std::uint8_t psf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint32_t psf2HasTable = 0x01;
constexpr std::size_t psf2HeaderBytes = 32;
constexpr std::uint8_t psf2Separator = 0xFF;
constexpr std::uint8_t psf2SequenceStart = 0xFE;

using UnicodeTable = std::unordered_map<char32_t, std::uint32_t>;

// Reading through the bytes of a font, every step checked against the end.
class FontBytes {
 public:
  // Keeps only a view and a reference, so the bytes and the name must both outlive this object.
  FontBytes(std::span<const std::uint8_t> bytes, const std::string& what)
      : bytes_(bytes), what_(what) {}

  std::size_t size() const { return bytes_.size(); }
  bool startsWith(std::span<const std::uint8_t> magic) const {
    return bytes_.size() >= magic.size() &&
           std::memcmp(bytes_.data(), magic.data(), magic.size()) == 0;
  }
  std::uint8_t byteAt(std::size_t at) const {
    need(at, 1);
    return bytes_[at];
  }
  std::uint16_t word16At(std::size_t at) const {
    need(at, 2);
    return littleEndianAt<std::uint16_t>(bytes_.data() + at);
  }
  std::uint32_t word32At(std::size_t at) const {
    need(at, 4);
    return littleEndianAt<std::uint32_t>(bytes_.data() + at);
  }
  // The bytes from `at` to the end, at least one.
  std::string_view textFrom(std::size_t at) const {
    need(at, 1);
    return {reinterpret_cast<const char*>(bytes_.data()) + at, bytes_.size() - at};
  }
  std::vector<std::uint8_t> copy(std::size_t at, std::size_t count) const {
    need(at, count);
    return {bytes_.begin() + static_cast<std::ptrdiff_t>(at),
            bytes_.begin() + static_cast<std::ptrdiff_t>(at + count)};
  }
  [[noreturn]] void fail(const std::string& why) const {
    throw FontError("font " + what_ + ": " + why);
  }

 private:
  // Comparing with what is left after `at` avoids the sum of the two, which could wrap round; the
  // subtraction is reached only when `at` is within the size.
  void need(std::size_t at, std::size_t count) const {
    if (at > bytes_.size() || count > bytes_.size() - at) fail("the file is cut short");
  }

  std::span<const std::uint8_t> bytes_;
  const std::string& what_;
};

// One UTF-8 character of a PSF2 table at `at`, which moves past it. What is no character (an
// overlong form too) is a broken table.
char32_t nextTableCharacter(const FontBytes& bytes, std::size_t& at) {
  const std::string_view rest = bytes.textFrom(at);
  std::size_t used = 0;
  const std::optional<char32_t> character = nextUtf8(rest, used);
  if (!character) bytes.fail("its Unicode table holds a broken character");
  at += used;
  return *character;
}

// The table lists 16-bit values for each glyph in turn, each list closed by a separator. If one is
// missing, reading runs on until word16At fails at the end of the bytes.
UnicodeTable readPsf1Table(const FontBytes& bytes, std::size_t at, std::uint32_t glyphCount) {
  UnicodeTable table;
  for (std::uint32_t glyph = 0; glyph < glyphCount; ++glyph) {
    bool inSequence = false;
    for (;;) {
      const std::uint16_t value = bytes.word16At(at);
      at += 2;
      if (value == psf1Separator) break;
      // Set before the test below, so the mark itself stays out of the table too, as does
      // everything up to the separator.
      if (value == psf1SequenceStart) inSequence = true;
      // Sequences (a letter with combining marks) are for the console; single characters do.
      if (!inSequence) table.try_emplace(value, glyph);
    }
  }
  return table;
}

UnicodeTable readPsf2Table(const FontBytes& bytes, std::size_t at, std::uint32_t glyphCount) {
  UnicodeTable table;
  for (std::uint32_t glyph = 0; glyph < glyphCount; ++glyph) {
    bool inSequence = false;
    for (;;) {
      // Neither mark can occur in UTF-8, so one byte is enough to tell them from a character.
      const std::uint8_t lead = bytes.byteAt(at);
      if (lead == psf2Separator) {
        ++at;
        break;
      }
      if (lead == psf2SequenceStart) {
        ++at;
        inSequence = true;
        continue;
      }
      const char32_t character = nextTableCharacter(bytes, at);
      // When several glyphs claim the same character, the first one keeps it.
      if (!inSequence) table.try_emplace(character, glyph);
    }
  }
  return table;
}

Font parsePsf1(const FontBytes& bytes) {
  constexpr std::size_t headerBytes = 4;
  const std::uint8_t mode = bytes.byteAt(2);
  const int height = bytes.byteAt(3);
  if (height == 0) bytes.fail("its glyphs have no rows");
  const std::uint32_t glyphCount = (mode & psf1Has512) != 0 ? 512 : 256;
  // Rows are 8 pixels wide, one byte each, so a glyph takes as many bytes as it has rows: 256
  // glyphs of 16 rows make 4096 bytes, and the table starts at 4100.
  const std::size_t glyphBytes = static_cast<std::size_t>(glyphCount) * height;
  std::vector<std::uint8_t> glyphs = bytes.copy(headerBytes, glyphBytes);
  UnicodeTable table;
  if ((mode & (psf1HasTable | psf1HasSequences)) != 0) {
    table = readPsf1Table(bytes, headerBytes + glyphBytes, glyphCount);
  }
  return Font(8, height, std::move(glyphs), std::move(table));
}

Font parsePsf2(const FontBytes& bytes) {
  const std::uint32_t headerSize = bytes.word32At(8);
  const std::uint32_t flags = bytes.word32At(12);
  const std::uint32_t glyphCount = bytes.word32At(16);
  const std::uint32_t glyphBytes = bytes.word32At(20);
  const std::uint32_t height = bytes.word32At(24);
  const std::uint32_t width = bytes.word32At(28);
  if (headerSize < psf2HeaderBytes) bytes.fail("its header is too short");
  if (width == 0 || height == 0 || width > 64 || height > 64 || glyphCount == 0) {
    bytes.fail("its glyph size is not one of a console font");
  }
  // Rows are padded to whole bytes: a glyph 12 wide and 24 high has 2 bytes a row, 48 in all. With
  // the limits above, this also keeps the divisor of the next check from being zero.
  if (glyphBytes != (width + 7) / 8 * height) bytes.fail("its glyph size does not add up");
  if (glyphCount > bytes.size() / glyphBytes) bytes.fail("the file is cut short");
  const std::size_t allGlyphBytes = static_cast<std::size_t>(glyphCount) * glyphBytes;
  // The glyphs start where the header says it ends, so a header longer than 32 bytes is skipped
  // whole.
  std::vector<std::uint8_t> glyphs = bytes.copy(headerSize, allGlyphBytes);
  UnicodeTable table;
  if ((flags & psf2HasTable) != 0) {
    table = readPsf2Table(bytes, headerSize + allGlyphBytes, glyphCount);
  }
  return Font(static_cast<int>(width), static_cast<int>(height), std::move(glyphs),
              std::move(table));
}

struct GzFileCloser {
  void operator()(gzFile file) const { gzclose(file); }
};

}  // namespace

Font::Font(int width, int height, std::vector<std::uint8_t> glyphs, UnicodeTable unicodeTable)
    : width_(width),
      height_(height),
      bytesPerRow_((width + 7) / 8),
      glyphs_(std::move(glyphs)),
      unicodeTable_(std::move(unicodeTable)),
      blank_(static_cast<std::size_t>(bytesPerRow_) * height_, 0) {
  // The first of these three that the font has stands in for code page characters it lacks. If it
  // has none of them, the entry stays empty and glyphOfCp865 answers with the blank glyph. This
  // calls glyphOf, so the glyphs and the table must be set already.
  const std::optional<std::uint32_t> fallback = [&]() -> std::optional<std::uint32_t> {
    for (const char32_t character : {U'\uFFFD', U'?', U' '}) {
      if (const auto glyph = glyphOf(character)) return glyph;
    }
    return std::nullopt;
  }();
  for (int byte = 0; byte < 256; ++byte) {
    // A font without a table is laid out in code page order: the byte is the glyph number.
    const auto found =
        unicodeTable_.empty()
            ? (static_cast<std::size_t>(byte) < glyphCount() ? std::optional<std::uint32_t>(byte)
                                                             : std::nullopt)
            : glyphOf(unicodeOfCp865(static_cast<std::uint8_t>(byte)));
    cp865Glyphs_[byte] = found ? found : fallback;
  }
}

std::size_t Font::glyphCount() const {
  const std::size_t glyphBytes = static_cast<std::size_t>(bytesPerRow_) * height_;
  return glyphBytes == 0 ? 0 : glyphs_.size() / glyphBytes;
}

// Without a table the character is turned into its code page byte, which serves as the glyph
// number. There is no glyph for a character outside the code page or a byte past the last glyph.
std::optional<std::uint32_t> Font::glyphOf(char32_t character) const {
  if (unicodeTable_.empty()) {
    const auto byte = cp865OfUnicode(character);
    if (!byte || *byte >= glyphCount()) return std::nullopt;
    return *byte;
  }
  const auto found = unicodeTable_.find(character);
  if (found == unicodeTable_.end()) return std::nullopt;
  return found->second;
}

// Does no range check: the number must be below glyphCount. The pointer leads into the font's own
// storage and must not be used after that is gone.
const std::uint8_t* Font::rowsOf(std::uint32_t glyph) const {
  return glyphs_.data() + static_cast<std::size_t>(glyph) * bytesPerRow_ * height_;
}

const std::uint8_t* Font::glyphOfCp865(std::uint8_t byte) const {
  const auto glyph = cp865Glyphs_[byte];
  return glyph ? rowsOf(*glyph) : blank_.data();
}

// The leftmost pixel is the top bit of a row's first byte. For x = 10 that means the second byte
// and the mask 0x80 >> 2 = 0x20. The caller keeps x and y within the glyph.
bool Font::isSet(const std::uint8_t* glyph, int x, int y) const {
  const std::uint8_t row = glyph[y * bytesPerRow_ + x / 8];
  return (row & (0x80 >> (x % 8))) != 0;
}

Font parseFont(std::span<const std::uint8_t> bytes, const std::string& what) {
  const FontBytes font(bytes, what);
  if (font.startsWith(psf2Magic)) return parsePsf2(font);
  if (font.startsWith(psf1Magic)) return parsePsf1(font);
  font.fail("not a PC Screen Font (PSF1 or PSF2)");
}

Font loadFont(const std::string& path) {
  // gzopen also reads files that are not compressed, passing their bytes through as they are. The
  // closer runs on the throwing paths below as well.
  const std::unique_ptr<gzFile_s, GzFileCloser> file(gzopen(path.c_str(), "rb"));
  if (!file) {
    // Saved at once, since building the message could change errno.
    const int error = errno;
    if (error == ENOENT) {
      throw FontError("font " + path +
                      " is missing: install the Debian package console-setup-linux");
    }
    throw FontError("font " + path + ": " + std::strerror(error));
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    const int count = gzread(file.get(), chunk, sizeof chunk);
    if (count < 0) {
      int zlibError = 0;
      // The text from gzerror belongs to the open file, so it is copied into the message before
      // unwinding closes it.
      throw FontError("font " + path + ": " + gzerror(file.get(), &zlibError));
    }
    if (count == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + count);
    // Counts unpacked bytes after every chunk, so a small file that unpacks to a huge one is
    // stopped at most one chunk past the limit.
    if (bytes.size() > largestFontBytes) throw FontError("font " + path + ": far too large");
  }
  return parseFont(bytes, path);
}

}  // namespace tavo
