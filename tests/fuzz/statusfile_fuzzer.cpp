// The status file reader, which H uses to check a whole file before anything changes. The first
// input byte chooses the file: even, the rest of the input is the file as it is; odd, a file
// that L would write for a world made from the input, with some of its bytes then changed, so
// that the runs reach deep into the checks instead of stopping at the length. A world made from
// the input is now and then of another size than the classic one, whose file has a form of its
// own.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "simulator/core/statusimage.h"
#include "tests/fuzz/fuzzinput.h"

namespace {

using tavo::SavedWorld;
using tavo::fuzzing::check;

bool same(const SavedWorld& a, const SavedWorld& b) {
  return a.size == b.size && a.genes == b.genes && a.map == b.map && a.energy == b.energy &&
         std::bit_cast<std::uint64_t>(a.cycleNumber) ==
             std::bit_cast<std::uint64_t>(b.cycleNumber) &&
         a.mutationFrequency == b.mutationFrequency && a.generator == b.generator;
}

// Reads the input front to back; zeros once it is used up.
class InputBytes {
 public:
  InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  bool empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

SavedWorld worldFrom(InputBytes& input) {
  SavedWorld world;
  // Up to a little past the 1890 characters fifteen pieces can hold.
  const std::size_t mapLength = (input.next() | input.next() << 8) % 1901;
  world.map.assign(mapLength, static_cast<char>('0' + input.next() % 8));
  const std::uint8_t geneSeed = input.next();
  for (std::size_t n = 0; n < world.genes.size(); ++n) {
    for (std::size_t k = 0; k < world.genes[n].size(); ++k) {
      world.genes[n][k] = static_cast<std::uint8_t>(geneSeed * (n + 1) + k);
    }
  }
  std::fill(world.energy.begin(), world.energy.end(), input.next());
  std::uint64_t cycleBits = 0;
  for (int i = 0; i < 8; ++i) cycleBits |= std::uint64_t{input.next()} << (8 * i);
  world.cycleNumber = std::bit_cast<double>(cycleBits);
  world.mutationFrequency = static_cast<std::int16_t>(input.next() | input.next() << 8);
  // Every other world comes from a seeded run and carries its generator in record 1873.
  if (input.next() % 2 == 1) {
    tavo::GeneratorState generator;
    for (int i = 0; i < 8; ++i) generator.state |= std::uint64_t{input.next()} << (8 * i);
    for (int i = 0; i < 8; ++i) generator.increment |= std::uint64_t{input.next()} << (8 * i);
    world.generator = generator;
  }
  if (input.next() % 4 == 3) {
    world.size = {1 + input.next() % 12, 1 + input.next() % 12};
    const auto positions = std::size_t(world.size.positions());
    world.genes.resize(positions);
    world.energy.resize(positions);
  }
  return world;
}

std::vector<std::uint8_t> changedSave(InputBytes& input) {
  const SavedWorld world = worldFrom(input);
  std::vector<std::uint8_t> image(input.next() % 3 == 0 ? tavo::statusFileLength + input.next()
                                                        : 0);
  tavo::encodeStatus(world, image);
  if (input.empty()) {
    // Unchanged, it must read back as the world it holds, the map cut to the fifteen pieces.
    const std::optional<SavedWorld> back = tavo::decodeStatus(image);
    SavedWorld expected = world;
    if (world.size.isClassic())
      expected.map.resize(std::min<std::size_t>(expected.map.size(), 15 * 126));
    else
      expected.map.resize(std::size_t(world.size.positions()), '0');
    const double cycle = world.cycleNumber;
    const bool whole = cycle >= 0 && cycle < 9007199254740992.0 && std::floor(cycle) == cycle;
    const bool oddIncrement = !world.generator || world.generator->increment % 2 == 1;
    check(back.has_value() == (whole && oddIncrement),
          "a save reads back exactly when its cycle number is whole, 0 to 2^53 - 1, and a "
          "generator's increment is odd");
    if (back) check(same(*back, expected), "a save reads back as the world it holds");
  }
  // Then changes: three bytes of offset and a value each; a last short group cuts the file.
  while (!input.empty()) {
    const std::size_t offset =
        (input.next() | input.next() << 8 | input.next() << 16) % image.size();
    if (input.empty()) {
      image.resize(offset);
      break;
    }
    image[offset] = input.next();
  }
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  InputBytes input(data + 1, size - 1);
  const std::vector<std::uint8_t> file =
      data[0] % 2 == 0 ? std::vector<std::uint8_t>(data + 1, data + size) : changedSave(input);
  const std::optional<SavedWorld> saved = tavo::decodeStatus(file);
  if (!saved) return 0;
  const bool classic = saved->size.isClassic();
  check(!classic || file.size() >= static_cast<std::size_t>(tavo::statusFileLength),
        "a whole classic file is as long as the layout");
  check(classic ? saved->map.size() <= 15 * 126
                : saved->map.size() == std::size_t(saved->size.positions()),
        "the map comes from fifteen pieces, or has a character for each position");
  check(tavo::statusSizeOf(file) == saved->size, "the header tells the size the file holds");
  check(saved->cycleNumber >= 0 && saved->cycleNumber < 9007199254740992.0 &&
            std::floor(saved->cycleNumber) == saved->cycleNumber,
        "the cycle number is a whole number from 0 to 2^53 - 1");
  check(!saved->generator || saved->generator->increment % 2 == 1,
        "a generator's increment is odd");
  // Saving what was read over the same file and reading it again changes nothing.
  std::vector<std::uint8_t> again = file;
  tavo::encodeStatus(*saved, again);
  check(classic ? again.size() == file.size() : again == file,
        "a classic save over a longer file keeps its length; a sized one is the same file");
  const std::optional<SavedWorld> back = tavo::decodeStatus(again);
  check(back.has_value() && same(*back, *saved), "what was read saves and reads back the same");
  return 0;
}
