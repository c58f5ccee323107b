#include "shared/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "shared/failures.h"

namespace tavo {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The longest prefix of `text` that spells a decimal number, taken apart so that a value too
// large or too small for a double can still be told apart without undefined behaviour.
struct ScannedNumber {
  std::size_t length = 0;  // characters of `text` that belong to the number; 0: no number
  bool negative = false;
  std::string mantissa;  // digits and at most one point, as from_chars reads them
  std::string exponent;  // "e" and a signed exponent, or empty
  long magnitude = 0;    // rough decimal exponent of the value, for out-of-range results
};

// Reads sign, digits and point from the start of `text` into `number`; false without a digit.
bool scanMantissa(std::string_view text, ScannedNumber& number) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    number.negative = text[at] == '-';
    ++at;
  }
  bool anyDigit = false;
  bool seenNonZero = false;
  bool afterPoint = false;
  long leadingDigits = 0;  // digits before the point, from the first non-zero one on
  long zerosAfterPoint = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else if (isDigit(c)) {
      anyDigit = true;
      seenNonZero = seenNonZero || c != '0';
      if (!afterPoint && seenNonZero) ++leadingDigits;
      if (afterPoint && !seenNonZero) ++zerosAfterPoint;
    } else {
      break;
    }
    number.mantissa += c;
  }
  number.length = at;
  number.magnitude = leadingDigits > 0 ? leadingDigits : -zerosAfterPoint;
  return anyDigit;
}

// An exponent counts only when at least one digit follows its letter and sign.
void scanExponent(std::string_view text, ScannedNumber& number) {
  std::size_t at = number.length;
  if (at >= text.size() || (text[at] != 'e' && text[at] != 'E')) return;
  ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  const std::size_t digitsAt = at;
  long exponent = 0;
  constexpr long exponentLimit = 100000;  // far past any double, small enough never to wrap
  for (; at < text.size() && isDigit(text[at]); ++at) {
    exponent = std::min(exponentLimit, exponent * 10 + (text[at] - '0'));
  }
  if (at == digitsAt) return;
  if (negative) exponent = -exponent;
  number.exponent = "e" + std::to_string(exponent);
  number.magnitude += exponent;
  number.length = at;
}

ScannedNumber scanNumber(std::string_view text) {
  ScannedNumber number;
  if (!scanMantissa(text, number)) return {};
  scanExponent(text, number);
  return number;
}

double valueOf(const ScannedNumber& number) {
  const std::string digits = number.mantissa + number.exponent;
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = number.magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return number.negative ? -value : value;
}

std::string_view withoutBlanksAround(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool fitsInt16(double value) {
  return value >= std::numeric_limits<std::int16_t>::min() &&
         value <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

std::string signedDigits(double value) {
  // Precision 0 in fixed notation prints every digit of a whole double exactly, however large.
  char digits[400];
  const double magnitude = std::fabs(value);
  const bool whole = magnitude == std::trunc(magnitude);
  const auto result =
      whole ? std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, 0)
            : std::to_chars(digits, digits + sizeof digits, magnitude);
  std::string text(1, value < 0 ? '-' : ' ');
  text.append(digits, result.ptr);
  return text;
}

std::string numberText(double value) { return signedDigits(value) + ' '; }

double nearestEven(double value) {
  // The programs never leave the default rounding mode, round to nearest with ties to even.
  return std::nearbyint(value);
}

std::int16_t toInt16(double value) {
  const double rounded = nearestEven(value);
  if (!fitsInt16(rounded)) throw Failure(failure::overflow);
  return static_cast<std::int16_t>(rounded);
}

double readLeadingNumber(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  const ScannedNumber number = scanNumber(text);
  return number.length == 0 ? 0.0 : valueOf(number);
}

Reply readReply(std::string_view line) {
  const std::string_view text = withoutBlanksAround(line);
  if (text.empty()) return {};
  const ScannedNumber number = scanNumber(text);
  if (number.length == 0 || number.length != text.size()) return {ReplyStatus::redoFromStart, 0};
  const double rounded = nearestEven(valueOf(number));
  if (!fitsInt16(rounded)) return {ReplyStatus::overflow, 0};
  return {ReplyStatus::accepted, static_cast<std::int16_t>(rounded)};
}

double readLogLine(std::string_view line) {
  std::string packed;
  for (const char c : line) {
    if (!isBlank(c)) packed += c;
  }
  return readLeadingNumber(packed);
}

std::optional<std::uint64_t> decimalNumber(std::string_view text, std::uint64_t largest) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (digit > largest || value > (largest - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::int16_t> mutationFrequencyIn(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::optional<std::uint64_t> value =
      decimalNumber(negative ? text.substr(1) : text, negative ? 32768 : 32767);
  if (!value) return std::nullopt;
  return static_cast<std::int16_t>(negative ? -static_cast<std::int64_t>(*value)
                                            : static_cast<std::int64_t>(*value));
}

std::optional<MapPlace> mapPlaceIn(std::string_view text, WorldSize size) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto rows = static_cast<std::uint64_t>(size.rows);
  const auto columns = static_cast<std::uint64_t>(size.columns);
  const std::optional<std::uint64_t> row = decimalNumber(text.substr(0, comma), rows);
  const std::optional<std::uint64_t> column = decimalNumber(text.substr(comma + 1), columns);
  if (!row || !column || *row == 0 || *column == 0) return std::nullopt;
  return MapPlace{static_cast<int>(*row), static_cast<int>(*column)};
}

std::string mapPlaceBounds(WorldSize size) {
  return "ROW 1 to " + std::to_string(size.rows) + " and COL 1 to " + std::to_string(size.columns);
}

std::optional<WorldSize> worldSizeIn(std::string_view text) {
  const std::size_t by = text.find('x');
  if (by == std::string_view::npos) return std::nullopt;
  const auto side = static_cast<std::uint64_t>(largestSide);
  const std::optional<std::uint64_t> rows = decimalNumber(text.substr(0, by), side);
  const std::optional<std::uint64_t> columns = decimalNumber(text.substr(by + 1), side);
  if (!rows || !columns) return std::nullopt;
  const auto r = static_cast<std::int64_t>(*rows);
  const auto c = static_cast<std::int64_t>(*columns);
  if (!isWorldSize(r, c)) return std::nullopt;
  return WorldSize{static_cast<int>(r), static_cast<int>(c)};
}

std::string worldSizeText(WorldSize size) {
  return std::to_string(size.rows) + "x" + std::to_string(size.columns);
}

std::string worldSizeBounds() {
  return "ROWSxCOLUMNS with each side 1 to " + std::to_string(largestSide) + " and at most " +
         std::to_string(largestPositions) + " positions";
}

}  // namespace tavo
