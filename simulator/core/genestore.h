#pragma once
// One gene database file: 1841 records of 128 bytes, record n for position n.
//
//   offset  size  content
//   0       2     length of the gene string, 16-bit little-endian, always 20 (14 00)
//   2       20    gene bytes 1 to 20
//   22      106   never written by the simulator (zero in a new file), never read
//
// A file-backed store is preallocated and mapped shared, so every record lives in the file
// while a cycle runs at memory speed. An in-memory store has the same bytes without a file
// (benchmarks compare the two).

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "shared/basictypes.h"
#include "shared/littleendian.h"
#include "shared/posixfile.h"

namespace tavo {

inline constexpr int databaseRecords = 1841;
inline constexpr int recordBytes = 128;

enum class FileLock { none, exclusive };

class GeneStore {
 public:
  GeneStore() = default;
  // Opens or creates the file without truncating it, grows it to hold 1841 records and maps
  // it. With FileLock::exclusive a file that another process holds is Failure 55.
  static GeneStore openFile(const std::string& name, FileLock lock);
  static GeneStore inMemory();

  bool isOpen() const { return bytes_ != nullptr; }
  // Whether another program shortened the file under the mapping: the records it took away
  // read as zeros, and what is written there reaches the file no more.
  bool shortened() const;

  // The stored length word of record n.
  int storedLength(int position) const;
  // The 20 gene bytes of record n (bytes beyond a shorter stored length read as 0).
  GeneRecord read(int position) const;
  // Writes the length word 20 and the 20 gene bytes of record n, nothing else.
  void write(int position, const GeneRecord& genes);
  // The hot loops' accessors, for positions 1 to 1841 of an open store, unchecked.
  // The 20 gene bytes of record n in place.
  const std::uint8_t* genes(int position) const {
    return bytes_ + (position - 1) * recordBytes + 2;
  }
  // The stored length word of record n.
  int lengthWord(int position) const {
    const std::uint8_t* record = bytes_ + (position - 1) * recordBytes;
    return littleEndianAt<std::uint16_t>(record);
  }
  // Whether any of record n's 20 gene bytes is set: three word loads, no loop.
  bool anyGene(int position) const;
  // Copies record n of `source` (length word and genes); n from 1 to 1840, unchecked.
  void copyRecordFrom(const GeneStore& source, int position) {
    const std::size_t offset = std::size_t(position - 1) * recordBytes;
    std::memcpy(bytes_ + offset, source.bytes_ + offset, 2 + geneCount);
    noteWrite();
  }
  // Changes with every write through this store (or its copies), and differs between stores:
  // what is derived from the records stays valid while the version stays the same.
  std::uint64_t version() const { return version_ != nullptr ? *version_ : 0; }
  // Copies records 1 to 1840 of `source` (length word and genes).
  void copyRecordsFrom(const GeneStore& source);
  // Unmaps and closes the file.
  void close();

 private:
  struct Mapping;
  void noteWrite() { *version_ = ++versionsGiven; }
  static inline std::uint64_t versionsGiven = 0;

  std::shared_ptr<Mapping> mapping_;
  std::uint8_t* bytes_ = nullptr;
  std::uint64_t* version_ = nullptr;
};

inline bool GeneStore::anyGene(int position) const {
  const std::uint8_t* bytes = genes(position);
  std::uint64_t low = 0;
  std::uint64_t middle = 0;
  std::uint32_t high = 0;
  std::memcpy(&low, bytes, sizeof low);
  std::memcpy(&middle, bytes + 8, sizeof middle);
  std::memcpy(&high, bytes + 16, sizeof high);
  return (low | middle | high) != 0;
}

}  // namespace tavo
