/*
 * Converts single bytes to Unicode and UTF-8 and back through one 256-entry glyph table built at
 * compile time. Going out, a byte indexes that table and the character is encoded; coming in,
 * nextUtf8 decodes a character and a sorted reverse list, derived from the same table on first
 * use, is searched for its byte. File names and plain terminals take their own paths, where codes
 * below 32 keep their value instead of becoming glyphs.
 */
#include "shared/codepage.h"

#include <langinfo.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace tavo {

namespace {

// What a PC shows for each byte: the control codes as the graphic glyphs of its character ROM,
// NUL as a blank, and the upper half as code page 865 (code page 437 with the Danish and
// Norwegian letters ø, Ø and the currency sign ¤ in place of ¢, ¥ and »).
constexpr std::array<char32_t, 32> controlGlyphs = {
    U'\u0020', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t deleteGlyph = U'\u2302';
// Indexed by byte - 128: byte 155 is entry 27, U+00F8, the letter ø.
constexpr std::array<char32_t, 128> upperHalf = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00F8', U'\u00A3', U'\u00D8', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00A4',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

constexpr std::array<char32_t, 256> makeGlyphTable() {
  std::array<char32_t, 256> table{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    if (byte < 32) {
      table[byte] = controlGlyphs[byte];
    } else if (byte < 127) {
      table[byte] = static_cast<char32_t>(byte);
    } else if (byte == 127) {
      table[byte] = deleteGlyph;
    } else {
      table[byte] = upperHalf[byte - 128];
    }
  }
  return table;
}

constexpr std::array<char32_t, 256> glyphOfByte = makeGlyphTable();

using ReverseEntry = std::pair<char32_t, std::uint8_t>;

// Every glyph leads back to its byte. The control characters themselves (a Tab or a line feed
// arriving from the terminal) also keep their byte; the blank comes back as 32, not as NUL.
std::vector<ReverseEntry> makeReverseTable() {
  std::vector<ReverseEntry> entries;
  // Starts at 1 because NUL shares U+0020 with byte 32; with both in the list, the search would
  // find 0 for a space.
  for (int byte = 1; byte < 256; ++byte) {
    entries.emplace_back(glyphOfByte[byte], static_cast<std::uint8_t>(byte));
  }
  for (int byte = 0; byte < 32; ++byte) {
    entries.emplace_back(static_cast<char32_t>(byte), static_cast<std::uint8_t>(byte));
  }
  entries.emplace_back(U'\u007F', std::uint8_t{127});
  // Sorted for the binary search in cp865OfUnicode, by character first and byte second.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Three bytes are the most it writes, which suffices for the glyph table, where nothing lies above
// U+FFFF. U+00F8 takes the middle branch: 0xC0 | 3 and 0x80 | 0x38 give C3 B8.
void appendUtf8(std::string& out, char32_t character) {
  const auto c = static_cast<std::uint32_t>(character);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// The caller must keep `at` below text.size(), as the lead byte is read unchecked. The lead's high
// bits give the number of continuation bytes, each adding six bits: E2 82 AC starts with 2 and
// yields 0x20AC.
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<std::uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  int continuation = 0;
  std::uint32_t value = 0;
  std::uint32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    continuation = 1, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    continuation = 2, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    continuation = 3, value = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + continuation > text.size()) return std::nullopt;
  // Looks ahead by at + k and leaves `at` alone, so a failure here still has only the lead byte
  // consumed.
  for (int k = 0; k < continuation; ++k) {
    const auto next = static_cast<std::uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  at += continuation;
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  // C0 80 decodes to 0, below 0x80, the smallest value that needs two bytes, so it is refused as
  // overlong.
  if (value < smallest || value > 0x10FFFF || surrogate) return std::nullopt;
  return static_cast<char32_t>(value);
}

std::string textForAsciiTerminal(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Through unsigned, since a plain char may be signed and 0x9B would then compare as negative.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x80 || byte == 0x7F) c = '?';
  }
  return out;
}

// The answer follows the locale the process has set: until setlocale is called it is the C
// locale's codeset. Only this exact spelling counts.
bool localeCodesetIsUtf8() {
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

char32_t unicodeOfCp865(std::uint8_t byte) { return glyphOfByte[byte]; }

std::optional<std::uint8_t> cp865OfUnicode(char32_t character) {
  static const std::vector<ReverseEntry> reverse = makeReverseTable();
  // Byte 0 makes the probe sort no later than any entry for the character, so lower_bound lands on
  // the first one if there is one.
  const auto found = std::lower_bound(reverse.begin(), reverse.end(), ReverseEntry{character, 0});
  if (found == reverse.end() || found->first != character) return std::nullopt;
  return found->second;
}

std::string utf8FromCp865(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) appendUtf8(out, unicodeOfCp865(static_cast<std::uint8_t>(c)));
  return out;
}

std::string cp865FromUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto character = nextUtf8(text, at);
    // The loop still ends: nextUtf8 has moved `at` past at least one byte even when it gives
    // nothing.
    if (!character) continue;
    if (const auto byte = cp865OfUnicode(*character)) out += static_cast<char>(*byte);
  }
  return out;
}

std::string fileNameFromCp865(std::string_view name) {
  if (!localeCodesetIsUtf8()) return std::string(name);
  // ASCII stays as typed, control bytes included: only the letters of the upper half differ
  // between code page 865 and the terminal's encoding, and the PC glyphs of the control codes
  // are for showing, not for naming.
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      // Byte 0x86 in a name becomes C3 A5, the letter å.
      appendUtf8(out, unicodeOfCp865(byte));
    }
  }
  return out;
}

}  // namespace tavo
