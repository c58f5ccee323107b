#pragma once
// Numbers as the programs show, round and read them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/worldsize.h"

namespace tavo {

// The number text: sign character (a blank, or "-"), the digits of a whole value, one trailing
// blank. 12 gives " 12 ", -3 gives "-3 ", 0 gives " 0 ".
std::string numberText(double value);

// The same without the trailing blank (" 12", "-3"), as inside drawing commands.
std::string signedDigits(double value);

// Nearest integer, a value exactly halfway going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double nearestEven(double value);

// Nearest-even into a 16-bit signed integer; a result outside -32768..32767 is Failure 6.
std::int16_t toInt16(double value);

// The leading-number reader: blanks before the number are skipped; decimal digits with an
// optional sign, decimal point and exponent; reading stops at the first character that cannot
// continue the number. No number at the start gives 0.
double readLeadingNumber(std::string_view text);

// The whole-line reply reader: one number with optional blanks around it, and nothing else.
// An empty line is 0. The value is rounded to the nearest integer (halves to even).
enum class ReplyStatus { accepted, redoFromStart, overflow };
struct Reply {
  ReplyStatus status = ReplyStatus::accepted;
  std::int16_t value = 0;
};
Reply readReply(std::string_view line);

// A decimal whole number from 0 to `largest`: digits only, no sign, no leading zero (which
// some readers would take for octal), nothing else.
std::optional<std::uint64_t> decimalNumber(std::string_view text, std::uint64_t largest);

// A mutation frequency as every reader of one takes it (the command line, events files, tavo
// analyze): what M takes, a 16-bit value, "-32768" to "32767", in decimalNumber's digits after an
// optional "-".
std::optional<std::int16_t> mutationFrequencyIn(std::string_view text);

// A map position as the command line and events files write it, "ROW,COL", with ROW 1 to the
// world's rows and COL 1 to its columns in decimalNumber's digits.
struct MapPlace {
  int row = 0;
  int column = 0;
};
std::optional<MapPlace> mapPlaceIn(std::string_view text, WorldSize size);
// "ROW 1 to 5 and COL 1 to 9" for a world of 5 rows of 9 columns: the bounds, as a message
// says them.
std::string mapPlaceBounds(WorldSize size);

// A world's size as the command line writes it, "ROWSxCOLUMNS", each side in decimalNumber's
// digits: a size isWorldSize allows, or none.
std::optional<WorldSize> worldSizeIn(std::string_view text);
// What a size may be, as the message that refuses one says it.
std::string worldSizeBounds();
// A size as worldSizeIn reads it: "5x9".
std::string worldSizeText(WorldSize size);

// The log-line reader: blanks and tabs are ignored wherever they stand; reading stops at the
// first other character that cannot belong to the number. No number gives 0.
double readLogLine(std::string_view line);

}  // namespace tavo
