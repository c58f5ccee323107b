#include "simulator/core/census.h"

#include <array>
#include <cstring>
#include <vector>

#include "shared/failures.h"

namespace tavo {

namespace {

// A record as three words, so that comparing two takes three integer comparisons. The last
// four bytes are widened in a register: a word filled half through memory and read back
// whole stalls the processor.
struct RecordWords {
  std::uint64_t low = 0;
  std::uint64_t middle = 0;
  std::uint64_t high = 0;
  bool operator==(const RecordWords&) const = default;
};

RecordWords wordsOf(const std::uint8_t* genes) {
  RecordWords words;
  std::memcpy(&words.low, genes, sizeof words.low);
  std::memcpy(&words.middle, genes + 8, sizeof words.middle);
  std::uint32_t high = 0;
  std::memcpy(&high, genes + 16, sizeof high);
  words.high = high;
  return words;
}

// The distinct records found so far, held without an allocation per record: up to 1840 of
// them in a list, and a table of twice as many slots that points into it. Records are
// compared on all 20 bytes; the hash only picks where the search starts.
class RecordCollection {
 public:
  RecordCollection() { records_.reserve(positionCount); }

  void add(const RecordWords& words) {
    for (std::size_t slot = slotOf(words);; slot = (slot + 1) % slots_.size()) {
      const std::uint16_t entry = slots_[slot];
      if (entry == 0) {
        records_.push_back(words);
        slots_[slot] = static_cast<std::uint16_t>(records_.size());
        return;
      }
      if (records_[entry - 1u] == words) return;
    }
  }
  std::size_t size() const { return records_.size(); }

 private:
  // Three multiplications instead of twenty dependent steps: the census hashes every living
  // cell of every cycle.
  static std::size_t slotOf(const RecordWords& words) {
    std::uint64_t hash = words.low * 0x9E3779B97F4A7C15u ^ words.middle * 0xC2B2AE3D27D4EB4Fu ^
                         words.high * 0x165667B19E3779F9u;
    hash ^= hash >> 29;
    return std::size_t(hash * 0xBF58476D1CE4E5B9u >> (64 - slotBits));
  }

  static constexpr int slotBits = 12;  // 4096 slots for at most 1840 records
  std::vector<RecordWords> records_;
  std::array<std::uint16_t, std::size_t{1} << slotBits> slots_{};
};

// A pass over exactly 1840 characters, which the compiler counts many at a time. Class 0 takes
// the digit 0 and every character that is no digit.
int countInClass(const char* terrain, int k) {
  int count = 0;
  if (k == 0) {
    for (int n = 0; n < positionCount; ++n) {
      const auto digit = static_cast<unsigned char>(terrain[n] - '0');
      count += digit == 0 || digit > 9;
    }
    return count;
  }
  for (int n = 0; n < positionCount; ++n) count += static_cast<unsigned char>(terrain[n] - '0') == k;
  return count;
}

}  // namespace

float CountTerrainClass(const World& world, int k) {
  if (world.map.size() >= std::size_t{positionCount}) return float(countInClass(world.map.data(), k));
  // Positions past the end of a shorter map count in class 0, as "0" does.
  std::string padded = world.map;
  padded.resize(positionCount, '0');
  return float(countInClass(padded.data(), k));
}

std::int16_t CountSpecies(World& world) {
  // The genes are read in place below, which a closed database does not have.
  if (!world.currentGeneration.isOpen()) throw Failure(failure::badFileNameOrNumber);
  RecordCollection found;
  for (int position = 1; position <= positionCount; ++position) {
    // Every record the program writes holds 20 genes, and the count of individuals before the
    // census has checked each length word, so the genes are compared where they lie.
    const RecordWords words = wordsOf(world.currentGeneration.genes(position));
    if (words != RecordWords{}) found.add(words);
  }
  world.speciesCount = static_cast<std::int16_t>(found.size());
  return world.speciesCount;
}

}  // namespace tavo
