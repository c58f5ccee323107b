// The simulator's map reader: the first-line rule on bytes, and the same rule read from a file
// in chunks. Both must give the same line, or the same failure.

#include <cstdint>
#include <optional>
#include <string>

#include "shared/failures.h"
#include "shared/mapfile.h"
#include "tests/fuzz/fuzzinput.h"

namespace {

struct Outcome {
  std::string line;
  int failureCode = 0;
  bool operator==(const Outcome&) const = default;
};

template <typename Read>
Outcome outcomeOf(Read read) {
  try {
    return {read(), 0};
  } catch (const tavo::Failure& failure) {
    return {{}, failure.code()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavo::fuzzing::check;
  static tavo::fuzzing::MemoryFile file;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Outcome fromBytes = outcomeOf([&] { return tavo::firstMapLine(bytes); });
  const std::string& path = file.hold(data, size);
  const Outcome fromFile = outcomeOf([&] { return tavo::loadMapLine(path); });
  check(fromBytes == fromFile, "the file reader and the byte rule agree");
  check(fromBytes.failureCode == 0 || fromBytes.failureCode == tavo::failure::inputPastEnd,
        "the only failure of a readable file is Input past end of file");
  check(fromBytes.line.size() <= bytes.size(), "the line is never longer than the file");
  check(fromBytes.line.size() <= tavo::mapLineKept,
        "the line keeps at most what a status file can store");
  check(fromBytes.line.find('\0') == std::string::npos, "NUL never reaches the line");
  check(fromBytes.line.find('\x1a') == std::string::npos, "Ctrl-Z never reaches the line");
  return 0;
}
