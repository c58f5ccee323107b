#pragma once
// The species of a generation as a tally: each distinct gene record with the number of cells
// that carry it. The commit adds and takes away only the records it changes, so the census
// need not compare all the world's records again in every cycle.

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tavo {

// A record as three words, so that comparing two takes three integer comparisons. The last
// four bytes are widened in a register: a word filled half through memory and read back
// whole stalls the processor.
struct RecordWords {
  std::uint64_t low = 0;
  std::uint64_t middle = 0;
  std::uint64_t high = 0;
  bool operator==(const RecordWords&) const = default;
  bool empty() const { return (low | middle | high) == 0; }
};

inline RecordWords wordsOf(const std::uint8_t* genes) {
  RecordWords words;
  std::memcpy(&words.low, genes, sizeof words.low);
  std::memcpy(&words.middle, genes + 8, sizeof words.middle);
  std::uint32_t high = 0;
  std::memcpy(&high, genes + 16, sizeof high);
  words.high = high;
  return words;
}

// Open addressing without an allocation per record. A record whose last cell went keeps its
// slot (with a count of 0), so that no search chain is ever broken; when such slots fill a
// quarter of the table, it is built anew from the records that live.
class SpeciesTally {
 public:
  SpeciesTally();
  void clear();
  // One more cell carries `record` (never the empty record).
  void add(const RecordWords& record);
  // One cell fewer carries `record`, which the tally holds.
  void remove(const RecordWords& record);
  // The number of distinct records that some cell carries.
  int species() const { return species_; }

 private:
  struct Slot {
    RecordWords record;
    std::int32_t cells = 0;
    bool used = false;
  };
  // The table always holds a power of two slots, from 4096 on (room for a classic world's
  // records); it doubles when the records that live fill half of it, so that a larger world's
  // stay a quarter to three quarters of it.
  static constexpr int firstSlotBits = 12;

  std::size_t slotOf(const RecordWords& record) const;
  Slot& find(const RecordWords& record);
  void rebuild();
  int usedLimit() const { return int(slots_.size() * 3 / 4); }

  int slotBits_ = firstSlotBits;
  std::size_t mask_ = (std::size_t{1} << firstSlotBits) - 1;
  std::vector<Slot> slots_;
  int species_ = 0;
  int used_ = 0;
};

}  // namespace tavo
