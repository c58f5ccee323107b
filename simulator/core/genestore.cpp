/*
 * Keeps a generation's gene records in one block of bytes and turns a position into an offset
 * within it. Both layouts share the same arithmetic and differ only in stride and gene offset. A
 * store holds its space through a shared block that also carries the write version, so copies of a
 * store see the same bytes and count. The checked paths go through offsetOf, which throws before
 * any byte is touched.
 */
#include "simulator/core/genestore.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "shared/failures.h"

namespace tavo {

namespace {

class MemorySpace final : public RecordSpace {
 public:
  explicit MemorySpace(std::size_t length) : bytes_(length, 0) {}
  std::uint8_t* bytes() override { return bytes_.data(); }
  bool shortened() const override { return false; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Compact records as records, so that the world's turns can read them as such: record n at n,
// the bytes from record 1 on.
class CompactSpace final : public RecordSpace {
 public:
  // One element more than the records, as index 0 is left unused: 7 records take 8 elements, and
  // bytes() starts at element 1.
  explicit CompactSpace(int records) : records_(std::size_t(records) + 1) {}
  std::uint8_t* bytes() override { return records_[1].data(); }
  bool shortened() const override { return false; }
  const GeneRecord* records() const { return records_.data(); }

 private:
  std::vector<GeneRecord> records_;
};

}  // namespace

// The space is moved into held_ first, so bytes_ must be taken from held_; this relies on held_
// being declared before bytes_.
GeneStore::GeneStore(std::shared_ptr<RecordSpace> space, int records, std::size_t stride,
                     int geneOffset)
    : held_(std::make_shared<Held>(Held{std::move(space)})),
      bytes_(held_->space->bytes()),
      records_(records),
      stride_(stride),
      geneOffset_(geneOffset) {}

GeneStore::GeneStore(std::shared_ptr<RecordSpace> space)
    : GeneStore(std::move(space), databaseRecords, recordBytes, lengthWordBytes) {}

GeneStore GeneStore::inMemory() { return GeneStore(std::make_shared<MemorySpace>(databaseBytes)); }

GeneStore GeneStore::compact(WorldSize size) {
  static_assert(sizeof(GeneRecord) == geneCount);
  const int records = size.positions() + 1;
  auto space = std::make_shared<CompactSpace>(records);
  // Taken before the space is moved away; it stays valid because the vector is never resized.
  const GeneRecord* asRecords = space->records();
  GeneStore store(std::move(space), records, geneCount, 0);
  store.compactRecords_ = asRecords;
  return store;
}

std::size_t GeneStore::offsetOf(int position) const {
  if (bytes_ == nullptr) throw Failure(failure::badFileNameOrNumber);
  if (position < 1 || position > records_) throw Failure(failure::badRecordNumber);
  // In the database, position 3 gives 2 * 128 = 256.
  return std::size_t(position - 1) * stride_;
}

int GeneStore::storedLength(int position) const {
  const std::size_t offset = offsetOf(position);
  return isCompact() ? geneCount : littleEndianAt<std::uint16_t>(bytes_ + offset);
}

GeneRecord GeneStore::read(int position) const {
  // All 20 bytes in one fixed-size copy (they lie inside the record whatever its length word
  // says), then the ones beyond a shorter stored length cleared.
  const std::size_t offset = offsetOf(position);
  GeneRecord genes;
  std::memcpy(genes.data(), bytes_ + offset + geneOffset_, genes.size());
  const int stored = storedLength(position);
  // A stored length of 5 clears genes 6 to 20; a length word of 20 or more clears nothing.
  if (stored < geneCount) std::fill(genes.begin() + stored, genes.end(), std::uint8_t{0});
  return genes;
}

void GeneStore::refuse() const {
  if (bytes_ == nullptr) throw Failure(failure::badFileNameOrNumber);
  throw Failure(failure::badRecordNumber);
}

void GeneStore::copyRecordsFrom(const GeneStore& source) {
  if (source.bytes_ == nullptr || bytes_ == nullptr) throw Failure(failure::badFileNameOrNumber);
  if (source.records_ != records_ || source.stride_ != stride_)
    throw std::logic_error("generations of two layouts");
  if (isCompact()) {
    // The records are contiguous, so one copy covers all but the last.
    std::memcpy(bytes_, source.bytes_, std::size_t(records_ - 1) * stride_);
  } else {
    // Only the length word and the genes: the rest of each record is never written.
    constexpr std::size_t copied = lengthWordBytes + geneCount;
    for (int position = 1; position < records_; ++position) {
      const std::size_t offset = offsetOf(position);
      std::memcpy(bytes_ + offset, source.bytes_ + offset, copied);
    }
  }
  // One step for the whole copy is enough, since users of the version only test whether it
  // changed.
  noteWrite();
}

void GeneStore::close() {
  // Other copies of the store keep the space alive and stay open.
  held_.reset();
  bytes_ = nullptr;
  records_ = 0;
  compactRecords_ = nullptr;
}

}  // namespace tavo
