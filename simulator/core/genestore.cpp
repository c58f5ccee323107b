#include "simulator/core/genestore.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "shared/failures.h"

namespace tavo {

namespace {

std::size_t recordOffset(const std::uint8_t* bytes, int position) {
  if (bytes == nullptr) throw Failure(failure::badFileNameOrNumber);
  if (position < 1 || position > databaseRecords) throw Failure(failure::badRecordNumber);
  return std::size_t(position - 1) * recordBytes;
}

class MemorySpace final : public RecordSpace {
 public:
  std::uint8_t* bytes() override { return bytes_.data(); }
  bool shortened() const override { return false; }

 private:
  std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(databaseBytes, 0);
};

}  // namespace

GeneStore::GeneStore(std::shared_ptr<RecordSpace> space)
    : held_(std::make_shared<Held>(Held{std::move(space)})), bytes_(held_->space->bytes()) {}

GeneStore GeneStore::inMemory() { return GeneStore(std::make_shared<MemorySpace>()); }

int GeneStore::storedLength(int position) const {
  const std::uint8_t* record = bytes_ + recordOffset(bytes_, position);
  return littleEndianAt<std::uint16_t>(record);
}

GeneRecord GeneStore::read(int position) const {
  // All 20 bytes in one fixed-size copy (they lie inside the record whatever its length word
  // says), then the ones beyond a shorter stored length cleared: the census and the turns
  // read every record of every cycle.
  const std::uint8_t* record = bytes_ + recordOffset(bytes_, position);
  GeneRecord genes;
  std::memcpy(genes.data(), record + lengthWordBytes, genes.size());
  const int stored = littleEndianAt<std::uint16_t>(record);
  if (stored < geneCount) std::fill(genes.begin() + stored, genes.end(), std::uint8_t{0});
  return genes;
}

void GeneStore::refuse() const {
  if (bytes_ == nullptr) throw Failure(failure::badFileNameOrNumber);
  throw Failure(failure::badRecordNumber);
}

void GeneStore::copyRecordsFrom(const GeneStore& source) {
  // Only the length word and the genes: the rest of each record is never written.
  constexpr std::size_t copied = lengthWordBytes + geneCount;
  if (source.bytes_ == nullptr) throw Failure(failure::badFileNameOrNumber);
  for (int position = 1; position <= classicPositions; ++position) {
    const std::size_t offset = recordOffset(bytes_, position);
    std::memcpy(bytes_ + offset, source.bytes_ + offset, copied);
  }
  noteWrite();
}

void GeneStore::close() {
  held_.reset();
  bytes_ = nullptr;
}

}  // namespace tavo
