// The cell file reader on every file content: the first 20 bytes as they are, zeros after the
// end of a shorter file.

#include <algorithm>
#include <cstdint>

#include "shared/cellfile.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tavo::fuzzing::MemoryFile file;
  const tavo::GeneRecord record = tavo::loadCellRecord(file.hold(data, size));
  tavo::GeneRecord expected{};
  std::copy_n(data, std::min<std::size_t>(size, expected.size()), expected.begin());
  tavo::fuzzing::check(record == expected, "the record is the file's first 20 bytes");
  return 0;
}
