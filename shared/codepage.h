#pragma once
// Code page 865, the single-byte character set of every text inside the programs and in their
// files. Only the terminal layer converts it, through the one table here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavo {

// The Unicode character a PC shows for each byte: codes 1 to 31 and 127 as their graphic
// glyphs (smiley, hearts, arrows, ...), NUL as a blank.
char32_t unicodeOfCp865(std::uint8_t byte);

// The byte that shows `character`, if code page 865 has one.
std::optional<std::uint8_t> cp865OfUnicode(char32_t character);

// Code page 865 text to UTF-8 and back. Characters that have no byte are dropped on the way in.
std::string utf8FromCp865(std::string_view text);
std::string cp865FromUtf8(std::string_view text);

// Decodes the UTF-8 character at `at` and moves past it. What is no character gives nothing: a
// broken sequence (a stray continuation byte, a lead byte whose sequence is cut) moves past one
// byte only, so that the rest of the text still comes through; a whole sequence of a forbidden
// value (an overlong form, a surrogate, beyond U+10FFFF) moves past all of it.
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& at);

// Code page 865 text for a terminal that is not UTF-8, outside the full screen (the line
// dialogues, the report kept after the program): there is no telling which letters it has, so
// ASCII passes and every other byte, DEL too, shows as "?" rather than as a wrong letter. Line
// ends and tabs pass as they are.
std::string textForAsciiTerminal(std::string_view text);

// Whether the user's locale (its LC_CTYPE codeset) is UTF-8.
bool localeCodesetIsUtf8();

// A name typed on screen (code page 865) as the file system gets it: in the terminal's encoding.
std::string fileNameFromCp865(std::string_view name);

}  // namespace tavo
