// The log-line reader on any line: never NaN, and blanks and tabs never change what it reads.

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/numbers.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavo::fuzzing::check;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const double value = tavo::readLogLine(line);
  check(!std::isnan(value), "a number or 0, never NaN");
  // The same line with a blank and a tab after every character reads the same.
  std::string spread;
  for (const char c : line) spread += std::string{c, ' ', '\t'};
  check(std::bit_cast<std::uint64_t>(tavo::readLogLine(spread)) ==
            std::bit_cast<std::uint64_t>(value),
        "blanks and tabs anywhere are ignored");
  return 0;
}
