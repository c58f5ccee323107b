/*
 * Builds small PSF1 and PSF2 fonts in memory, writes them plain or gzipped to a temporary folder,
 * and checks what loadFont makes of them. Each glyph carries its own number in its pixels, so a
 * lookup by code page 865 byte shows which glyph was chosen. The same builders supply the damaged
 * files, which are cut short or given a malformed table and must raise FontError. The last test
 * reads the installed console font instead and is skipped where that is absent.
 */
#include "plotter/graphics/font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::TempFolder;

using Bytes = std::vector<std::uint8_t>;

// Glyphs are 8 pixels wide, one byte to a row, so this is also the number of bytes in a glyph.
constexpr int glyphHeight = 14;

// Glyph g of a synthetic font has g + 1 in its first row, so a glyph's number reads back
// from the font.
Bytes glyphRows(int count) {
  Bytes rows(static_cast<std::size_t>(count) * glyphHeight, 0);
  // The number is kept in one byte, so it wraps: glyph 255 stores 0 and glyph 256 stores 1 again.
  // The glyphs that the tests look up, 65, 100, 155 and 200, are all below that.
  for (int glyph = 0; glyph < count; ++glyph)
    rows[glyph * glyphHeight] = static_cast<std::uint8_t>(glyph + 1);
  return rows;
}

int glyphNumber(const Font& font, std::uint8_t byte) { return font.glyphOfCp865(byte)[0] - 1; }

// PSF numbers are stored low byte first: 0xFFFE becomes FE FF.
void add16(Bytes& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}
void add32(Bytes& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A table that gives glyph 200 to "ø", glyph 100 to "A" and to "?" (the stand-in for
// characters the font lacks), and glyph 101 to the sequence "A" + combining ring, which must
// not claim "A" nor "Å".
struct TableEntry {
  int glyph;
  std::vector<char32_t> characters;
  std::vector<char32_t> sequence;
};
const std::vector<TableEntry> tableEntries = {
    {100, {U'A', U'?'}, {}}, {101, {}, {U'A', U'\u030A'}}, {200, {U'\u00F8'}, {}}};

// Covers characters up to U+FFFF in one to three bytes. "ø", U+00F8, takes the middle branch: 0xF8
// >> 6 is 3, giving C3, and the low six bits, 0x38, give B8.
void addUtf8(Bytes& bytes, char32_t c) {
  if (c < 0x80) {
    bytes.push_back(static_cast<std::uint8_t>(c));
  } else if (c < 0x800) {
    bytes.push_back(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
    bytes.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  } else {
    bytes.push_back(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
    bytes.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    bytes.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  }
}

// The Unicode table after the glyphs: PSF1 writes 16-bit characters, 0xFFFE before a sequence
// and 0xFFFF after each glyph's entries; PSF2 writes UTF-8, 0xFE and 0xFF.
enum class TableForm { psf1, psf2 };

// A table entry names no glyph; it belongs to one by its place. The loop therefore visits every
// glyph in order and writes an end mark even for those without characters, or all later entries
// would shift to the wrong glyph.
void addTable(Bytes& bytes, int count, TableForm form) {
  const auto addCharacter = [&](char32_t c) {
    if (form == TableForm::psf1)
      add16(bytes, static_cast<std::uint16_t>(c));
    else
      addUtf8(bytes, c);
  };
  // A mark is given as its PSF2 byte and widened for PSF1: 0xFE becomes 0xFFFE.
  const auto addMark = [&](std::uint8_t mark) {
    if (form == TableForm::psf1)
      add16(bytes, static_cast<std::uint16_t>(0xFF00 | mark));
    else
      bytes.push_back(mark);
  };
  for (int glyph = 0; glyph < count; ++glyph) {
    for (const TableEntry& entry : tableEntries) {
      if (entry.glyph != glyph) continue;
      for (const char32_t c : entry.characters) addCharacter(c);
      // A sequence must come after the glyph's single characters, since it runs on until the next
      // mark.
      if (!entry.sequence.empty()) {
        addMark(0xFE);
        for (const char32_t c : entry.sequence) addCharacter(c);
      }
    }
    addMark(0xFF);
  }
}

// The header is two magic bytes, the mode and the glyph size. Mode bit 0x01 says 512 glyphs
// instead of 256 and 0x02 says that a table follows, so the count below has to change along with
// the mode.
Bytes psf1(bool withTable) {
  Bytes bytes = {0x36, 0x04, static_cast<std::uint8_t>(withTable ? 0x01 | 0x02 : 0x00),
                 glyphHeight};
  const int count = withTable ? 512 : 256;
  const Bytes rows = glyphRows(count);
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  if (withTable) addTable(bytes, count, TableForm::psf1);
  return bytes;
}

// The header is the magic and seven 32-bit fields, 4 + 7 * 4 = 32 bytes, the size it states
// itself: version, header size, flags, glyph count, bytes per glyph, height, width. Glyph height
// appears twice because a glyph 8 pixels wide has as many bytes as rows.
Bytes psf2(bool withTable) {
  const int count = 256;
  Bytes bytes = {0x72, 0xB5, 0x4A, 0x86};
  add32(bytes, 0);
  add32(bytes, 32);
  add32(bytes, withTable ? 1 : 0);
  add32(bytes, count);
  add32(bytes, glyphHeight);
  add32(bytes, glyphHeight);
  add32(bytes, 8);
  const Bytes rows = glyphRows(count);
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  if (withTable) addTable(bytes, count, TableForm::psf2);
  return bytes;
}

// Returns the path so that a call can stand where a path is wanted. The file is complete only
// after gzclose, which writes out what is still buffered and the gzip trailer.
std::string writeGzip(const std::string& path, const Bytes& bytes) {
  gzFile file = gzopen(path.c_str(), "wb");
  gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(file);
  return path;
}

std::string asText(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(Font, FindsCodePageCharactersThroughTheTableOrByPlace) {
  const struct {
    const char* name;
    Bytes bytes;
    bool withTable;
  } cases[] = {{"PSF1 with table", psf1(true), true},
               {"PSF1 without table", psf1(false), false},
               {"PSF2 with table", psf2(true), true},
               {"PSF2 without table", psf2(false), false}};
  TempFolder folder;
  for (const auto& c : cases) {
    for (const bool compressed : {false, true}) {
      const std::string path = compressed ? writeGzip(folder.file("font.psf.gz"), c.bytes)
                                          : folder.make("font.psf", asText(c.bytes));
      const std::string name = std::string(c.name) + (compressed ? ", gzip" : "");
      const Font font = loadFont(path);
      EXPECT_EQ(font.width(), 8) << name;
      EXPECT_EQ(font.height(), glyphHeight) << name;
      if (c.withTable) {
        // The table puts "A" at glyph 100 while its byte value is 65, so a loader that ignored the
        // table would be caught here.
        EXPECT_EQ(glyphNumber(font, 'A'), 100) << name;
        EXPECT_EQ(glyphNumber(font, 0x9B), 200) << name;  // ø
        EXPECT_EQ(glyphNumber(font, 0x8F), 100) << name;  // Å, not in the table: "?"
      } else {
        // With no table the byte itself is the glyph's number.
        EXPECT_EQ(glyphNumber(font, 'A'), 'A') << name;
        EXPECT_EQ(glyphNumber(font, 0x9B), 0x9B) << name;
      }
    }
  }
}

TEST(Font, CutShortOrForeignFilesFailCleanly) {
  TempFolder folder;
  // Cut in the header, in the glyphs, and (for the fonts with a table) in the table.
  for (const Bytes& whole : {psf1(true), psf2(true), psf2(false)}) {
    // The fonts are 8208, 3880 and 3616 bytes long. Length 20 ends inside the 32-byte PSF2 header
    // but among the glyphs of PSF1, 2000 ends among the glyphs of all three, and the last length
    // lacks just one byte.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{3},
                                     std::size_t{20}, std::size_t{2000}, whole.size() - 1}) {
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_THROW(loadFont(folder.make("cut.psf", asText(cut))), FontError)
          << length << " of " << whole.size() << " bytes";
    }
  }
  // A table character in an overlong form ("A" as C1 81) is no character.
  Bytes overlong = psf2(false);
  // Offset 12 follows the magic, the version and the header size, four bytes each; the flags are
  // stored low byte first.
  overlong[12] = 1;  // the table flag
  for (int glyph = 0; glyph < 256; ++glyph) {
    if (glyph == 100) overlong.insert(overlong.end(), {0xC1, 0x81});
    overlong.push_back(0xFF);
  }
  EXPECT_THROW(loadFont(folder.make("overlong.psf", asText(overlong))), FontError);
  // Half of a valid gzip file still starts with a proper gzip header, so the fault shows only
  // while unpacking.
  const std::string packed = TempFolder::contents(writeGzip(folder.file("font.gz"), psf1(true)));
  EXPECT_THROW(loadFont(folder.make("cut.gz", packed.substr(0, packed.size() / 2))), FontError);
  EXPECT_THROW(loadFont(folder.make("text.psf", "not a font at all")), FontError);
}

TEST(Font, MissingFileNamesThePackage) {
  TempFolder folder;
  try {
    loadFont(folder.file("absent.psf.gz"));
    FAIL() << "loaded";
  } catch (const FontError& error) {
    EXPECT_NE(std::string(error.what()).find("console-setup-linux"), std::string::npos)
        << error.what();
  }
}

TEST(Font, DebianConsoleFontCoversCodePage865) {
  if (!std::filesystem::exists(defaultFontPath)) GTEST_SKIP() << defaultFontPath << " absent";
  const Font font = loadFont(defaultFontPath);
  EXPECT_EQ(font.width(), 8);
  EXPECT_EQ(font.height(), 14);
  // The comparisons below are between pointers into the font, so they tell whether two bytes share
  // a glyph, not whether two glyphs look alike. A character that the font lacks would share the
  // question mark's.
  const std::uint8_t* question = font.glyphOfCp865('?');
  const std::uint8_t* blank = font.glyphOfCp865(' ');
  // Letters of the Norwegian alphabet, a box-drawing piece, the smiley of byte 1.
  for (const std::uint8_t byte : {std::uint8_t{'A'}, std::uint8_t{0x9B}, std::uint8_t{0x86},
                                  std::uint8_t{0x9D}, std::uint8_t{0xC9}, std::uint8_t{1}}) {
    const std::uint8_t* glyph = font.glyphOfCp865(byte);
    EXPECT_NE(glyph, question) << "byte " << int(byte);
    EXPECT_NE(glyph, blank) << "byte " << int(byte);
  }
}

}  // namespace
}  // namespace tavo
