#include "simulator/core/genestore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "shared/failures.h"
#include "shared/signals.h"
#include "simulator/core/lostpages.h"

namespace tavo {

namespace {

constexpr std::size_t storeBytes = std::size_t{databaseRecords} * recordBytes;
constexpr int lengthWordBytes = 2;

std::size_t recordOffset(const std::uint8_t* bytes, int position) {
  if (bytes == nullptr) throw Failure(failure::badFileNameOrNumber);
  if (position < 1 || position > databaseRecords) throw Failure(failure::badRecordNumber);
  return std::size_t(position - 1) * recordBytes;
}

// A second simulator in the same folder must fail before it writes anything, so the lock is
// taken before the file is grown or mapped.
void lockExclusively(const PosixFile& file) {
  int result = 0;
  for (;;) {
    result = ::flock(file.descriptor(), LOCK_EX | LOCK_NB);
    if (result == 0 || errno != EINTR) break;
    throwIfTerminated();
  }
  if (result == 0) return;
  if (errno == EWOULDBLOCK) throw Failure(failure::fileAlreadyOpen);
  throwErrno(errno, file.name());
}

// Reserving the blocks now makes a full disk a failure at start-up instead of a SIGBUS on
// some later write through the mapping. An existing longer file keeps its length.
void reserveRecords(const PosixFile& file) {
  int result = 0;
  for (;;) {
    result = ::posix_fallocate(file.descriptor(), 0, off_t(storeBytes));
    if (result != EINTR) break;
    throwIfTerminated();
  }
  if (result != 0) throwErrno(result, file.name());
}

}  // namespace

struct GeneStore::Mapping {
  PosixFile file;
  std::uint64_t version = 0;
  volatile std::sig_atomic_t lost = 0;
  std::vector<std::uint8_t> memory;
  void* address = nullptr;

  Mapping() = default;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() {
    if (address == nullptr) return;
    unguardMapping(address);
    ::munmap(address, storeBytes);
  }
};

GeneStore GeneStore::openFile(const std::string& name, FileLock lock) {
  auto mapping = std::make_shared<Mapping>();
  mapping->file = PosixFile(name, OpenMode::readWriteCreate);
  if (lock == FileLock::exclusive) lockExclusively(mapping->file);
  reserveRecords(mapping->file);
  void* address = ::mmap(nullptr, storeBytes, PROT_READ | PROT_WRITE, MAP_SHARED,
                         mapping->file.descriptor(), 0);
  if (address == MAP_FAILED) throwErrno(errno, name);
  mapping->address = address;
  guardMapping(address, storeBytes, &mapping->lost);

  GeneStore store;
  store.bytes_ = static_cast<std::uint8_t*>(address);
  store.version_ = &mapping->version;
  *store.version_ = ++versionsGiven;
  store.mapping_ = std::move(mapping);
  return store;
}

GeneStore GeneStore::inMemory() {
  auto mapping = std::make_shared<Mapping>();
  mapping->memory.assign(storeBytes, 0);
  GeneStore store;
  store.bytes_ = mapping->memory.data();
  store.version_ = &mapping->version;
  *store.version_ = ++versionsGiven;
  store.mapping_ = std::move(mapping);
  return store;
}

bool GeneStore::shortened() const { return mapping_ != nullptr && mapping_->lost != 0; }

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

void GeneStore::write(int position, const GeneRecord& genes) {
  std::uint8_t* record = bytes_ + recordOffset(bytes_, position);
  record[0] = geneCount;
  record[1] = 0;
  std::memcpy(record + lengthWordBytes, genes.data(), genes.size());
  noteWrite();
}

void GeneStore::copyRecordsFrom(const GeneStore& source) {
  // Only the length word and the genes: the rest of each record is never written.
  constexpr std::size_t copied = lengthWordBytes + geneCount;
  if (source.bytes_ == nullptr) throw Failure(failure::badFileNameOrNumber);
  for (int position = 1; position <= positionCount; ++position) {
    const std::size_t offset = recordOffset(bytes_, position);
    std::memcpy(bytes_ + offset, source.bytes_ + offset, copied);
  }
  noteWrite();
}

void GeneStore::close() {
  mapping_.reset();
  bytes_ = nullptr;
  version_ = nullptr;
}

}  // namespace tavo
