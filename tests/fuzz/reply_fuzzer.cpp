// The whole-line reply reader on any line: an accepted reply is the leading number of the line
// rounded to even; an overflow is a number beyond 16 bits; anything else is asked again.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "shared/numbers.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavo::fuzzing::check;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const tavo::Reply reply = tavo::readReply(line);
  const double leading = tavo::nearestEven(tavo::readLeadingNumber(line));
  switch (reply.status) {
    case tavo::ReplyStatus::accepted:
      check(leading == reply.value, "an accepted reply is the line's number rounded to even");
      break;
    case tavo::ReplyStatus::overflow:
      check(reply.value == 0, "an overflow carries no value");
      check(leading < -32768 || leading > 32767, "an overflow is a number beyond 16 bits");
      break;
    case tavo::ReplyStatus::redoFromStart:
      check(reply.value == 0, "a reply asked again carries no value");
      break;
  }
  return 0;
}
