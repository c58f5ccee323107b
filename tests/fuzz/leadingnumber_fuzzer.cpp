// The leading-number reader on any text: always a value, never NaN, and the same value
// whatever follows the part it read.

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "shared/numbers.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavo::fuzzing::check;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = tavo::readLeadingNumber(text);
  check(!std::isnan(value), "a number or 0, never NaN");
  // A character that can never continue a number ends the reading: what follows is not read.
  const std::size_t cut = text.find('x');
  if (cut != std::string_view::npos) {
    const double before = tavo::readLeadingNumber(text.substr(0, cut));
    check(std::bit_cast<std::uint64_t>(before) == std::bit_cast<std::uint64_t>(value),
          "nothing after a character that ends the number changes it");
  }
  return 0;
}
