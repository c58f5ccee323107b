/*
 * Checks the conversions between code page 865, Unicode and UTF-8. The upper half of the table is
 * compared with glibc's iconv and the lower half with glyphs written out here; the reverse lookup
 * is then checked against the forward one. On top of these single characters come whole strings,
 * the UTF-8 decoder with its malformed input, the plain ASCII form, and file names, which depend
 * on the process's locale.
 */
#include "shared/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <clocale>
#include <string>

namespace tavo {
namespace {

// glibc's own conversion of one byte of code page 865, as UTF-32.
char32_t iconvUnicodeOf(std::uint8_t byte) {
  // Naming the byte order keeps iconv from putting a byte order mark first, which would use up the
  // four bytes of output.
  const iconv_t converter = ::iconv_open("UTF-32LE", "IBM865");
  if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {};
  char* inAt = in;
  char* outAt = reinterpret_cast<char*>(out);
  std::size_t inLeft = 1;
  std::size_t outLeft = 4;
  const std::size_t result = ::iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  ::iconv_close(converter);
  // Anything but exactly one whole character counts as a failure and gives 0.
  if (result == static_cast<std::size_t>(-1) || outLeft != 0) return 0;
  // The lowest byte comes first: F8 00 00 00 gives U+00F8.
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(Codepage, UpperHalfAgreesWithGlibcIbm865) {
  for (int byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(static_cast<std::uint32_t>(unicodeOfCp865(static_cast<std::uint8_t>(byte))),
              static_cast<std::uint32_t>(iconvUnicodeOf(static_cast<std::uint8_t>(byte))))
        << "byte 0x" << std::hex << byte;
  }
}

TEST(Codepage, LowerHalfShowsThePcGlyphs) {
  // The index is the byte, one char32_t per glyph; byte 0 shows as a space.
  const std::u32string glyphs = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  for (int byte = 0; byte < 32; ++byte) {
    EXPECT_EQ(unicodeOfCp865(static_cast<std::uint8_t>(byte)), glyphs[byte]) << "byte " << byte;
  }
  for (int byte = 32; byte < 127; ++byte) {
    EXPECT_EQ(unicodeOfCp865(static_cast<std::uint8_t>(byte)), static_cast<char32_t>(byte));
  }
  EXPECT_EQ(unicodeOfCp865(127), U'⌂');
  EXPECT_EQ(unicodeOfCp865(0x9B), U'ø');
  EXPECT_EQ(unicodeOfCp865(0x86), U'å');
}

TEST(Codepage, EveryGlyphLeadsBackToItsByte) {
  // Starts at 1 because byte 0 shares its space glyph with byte 32, and a space leads back to 32.
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(cp865OfUnicode(unicodeOfCp865(static_cast<std::uint8_t>(byte))), byte)
        << "byte " << byte;
  }
  EXPECT_EQ(cp865OfUnicode(U' '), 32);
  // Tab and newline keep their own codes, although bytes 9 and 10 also have glyphs, ○ and ◙, that
  // lead back to them.
  EXPECT_EQ(cp865OfUnicode(U'\t'), 9);
  EXPECT_EQ(cp865OfUnicode(U'\n'), 10);
  EXPECT_EQ(cp865OfUnicode(U'€'), std::nullopt);
  EXPECT_EQ(cp865OfUnicode(U'¢'), std::nullopt);  // code page 437 has it, 865 has ø there
}

TEST(Codepage, WholeStrings) {
  EXPECT_EQ(utf8FromCp865("Skriv inn navn p\x86 ny fil: "), "Skriv inn navn på ny fil: ");
  // The length 4 is given because the text holds a zero byte, which would otherwise end it after
  // the "a".
  EXPECT_EQ(utf8FromCp865(std::string("a\0\x01\x9B", 4)), "a ☺ø");
  EXPECT_EQ(cp865FromUtf8("avsluttet øØå ☺"), "avsluttet \x9B\x9D\x86 \x01");
  EXPECT_EQ(cp865FromUtf8("x€y"), "xy");
  EXPECT_EQ(cp865FromUtf8("a\xFF\xC3(b\xE2\x82"), "a(b");  // malformed sequences dropped
  EXPECT_EQ(cp865FromUtf8("\xC0\xAF"), "");                // overlong form of "/"
  std::string everyByte;
  for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  // Byte 0 is left out of the round trip, since it would come back as a space, 32.
  EXPECT_EQ(cp865FromUtf8(utf8FromCp865(everyByte)), everyByte);
}

// One character at a time: what it decodes to and how far it moves on.
TEST(Codepage, NextUtf8TakesOneCharacterAndSkipsWhatIsNone) {
  // A sequence of full length with a forbidden value is skipped whole, but a broken one moves on
  // by a single byte, so the "(" after a lone \xC3 is still read as a character.
  const struct {
    const char* name;
    std::string text;
    std::optional<char32_t> character;
    std::size_t moved;
  } cases[] = {
      {"ASCII", "a", U'a', 1},
      {"two bytes", "\xC3\xB8", U'\u00F8', 2},
      {"three bytes", "\xE2\x98\xBA", U'\u263A', 3},
      {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"stray continuation byte",
       "\x80"
       "a",
       std::nullopt, 1},
      {"cut sequence", "\xE2\x98", std::nullopt, 1},
      {"lead without continuation", "\xC3(", std::nullopt, 1},
      {"overlong two bytes", "\xC0\xAF", std::nullopt, 2},
      {"overlong three bytes", "\xE0\x80\xAF", std::nullopt, 3},
      {"overlong four bytes", "\xF0\x80\x80\xAF", std::nullopt, 4},
      {"surrogate", "\xED\xA0\x80", std::nullopt, 3},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, 4},
      {"no lead byte", "\xFF", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    std::size_t at = 0;
    EXPECT_EQ(nextUtf8(c.text, at), c.character) << c.name;
    EXPECT_EQ(at, c.moved) << c.name;
  }
}

TEST(Codepage, AnAsciiTerminalGetsQuestionMarksForWhatItMayNotHave) {
  EXPECT_EQ(textForAsciiTerminal("Lagrer fil.sav...\r\n\t"), "Lagrer fil.sav...\r\n\t");
  // The bytes 0x86, 0x9B and 0x7F each become one question mark; "~", 126, is the last that stays.
  EXPECT_EQ(textForAsciiTerminal("p\x86 \x9B\x7F~"), "p? ??~");
}

TEST(Codepage, FileNamesFollowTheTerminalEncoding) {
  const std::string typed =
      "m\x9B"
      "nster.kart";
  // Copied into a string, because later setlocale calls may overwrite the text behind the returned
  // pointer. The locale belongs to the whole process, so it is put back at the end.
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(fileNameFromCp865(typed), "mønster.kart");
  EXPECT_EQ(fileNameFromCp865("a\tb"), "a\tb");
  std::setlocale(LC_CTYPE, "C");
  // In the "C" locale the bytes pass through unchanged.
  EXPECT_EQ(fileNameFromCp865(typed), typed);
  std::setlocale(LC_CTYPE, previous.c_str());
}

}  // namespace
}  // namespace tavo
