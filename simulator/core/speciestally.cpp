#include "simulator/core/speciestally.h"

#include <stdexcept>
#include <utility>

namespace tavo {

SpeciesTally::SpeciesTally() : slots_(mask_ + 1) {}

void SpeciesTally::clear() {
  slots_.assign(slots_.size(), Slot{});
  species_ = 0;
  used_ = 0;
}

// Three multiplications instead of twenty dependent steps: every living cell is hashed when
// the tally is built.
std::size_t SpeciesTally::slotOf(const RecordWords& record) const {
  std::uint64_t hash = record.low * 0x9E3779B97F4A7C15u ^ record.middle * 0xC2B2AE3D27D4EB4Fu ^
                       record.high * 0x165667B19E3779F9u;
  hash ^= hash >> 29;
  return std::size_t(hash * 0xBF58476D1CE4E5B9u >> (64 - slotBits_));
}

// The slot that holds `record`, or the free slot where it belongs. Records are compared on all
// 20 bytes; the hash only picks where the search starts.
SpeciesTally::Slot& SpeciesTally::find(const RecordWords& record) {
  // The table holds a power of two slots: the next slot wraps with a mask, not a division.
  for (std::size_t slot = slotOf(record);; slot = (slot + 1) & mask_) {
    Slot& candidate = slots_[slot];
    if (!candidate.used || candidate.record == record) return candidate;
  }
}

void SpeciesTally::add(const RecordWords& record) {
  Slot& slot = find(record);
  if (!slot.used) {
    slot = {record, 0, true};
    ++used_;
  }
  if (slot.cells++ == 0) ++species_;
  if (used_ > usedLimit()) rebuild();
}

void SpeciesTally::remove(const RecordWords& record) {
  Slot& slot = find(record);
  if (!slot.used || slot.cells == 0) throw std::logic_error("a record the tally does not hold");
  if (--slot.cells == 0) --species_;
}

void SpeciesTally::rebuild() {
  if (species_ > int(slots_.size() / 2)) {
    ++slotBits_;
    mask_ = (std::size_t{1} << slotBits_) - 1;
  }
  std::vector<Slot> old(mask_ + 1);
  std::swap(old, slots_);
  species_ = 0;
  used_ = 0;
  for (const Slot& slot : old) {
    if (slot.cells == 0) continue;
    Slot& fresh = find(slot.record);
    fresh = {slot.record, slot.cells, true};
    ++used_;
    ++species_;
  }
}

}  // namespace tavo
