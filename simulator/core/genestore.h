#pragma once
// One generation of a world's genes, record n for position n, in one of two layouts.
//
// The gene database (the interactive program's files, mapped; in memory for tests): records of
// 128 bytes for a classic world's positions and one record more.
//
//   offset  size  content
//   0       2     length of the gene string, 16-bit little-endian, always 20 (14 00)
//   2       20    gene bytes 1 to 20
//   22      106   never written by the simulator (zero in a new file), never read
//
// Compact (batch runs, Python, analysis): the 20 gene bytes of each record and nothing else,
// for a world of any size, positions + 1 records. Every record holds 20 genes.
//
// The database's records lie in a RecordSpace: memory of the store's own, or a file that the
// interactive front end maps (simulator/interactive/genefiles.h), so that every record lives in
// the file while a cycle runs at memory speed. The store reads and writes the same bytes either
// way, and the cycle never knows which layout it has.

#include <cstdint>
#include <cstring>
#include <memory>

#include "shared/basictypes.h"
#include "shared/littleendian.h"

namespace tavo {

inline constexpr int databaseRecords = classicPositions + 1;
inline constexpr int recordBytes = 128;
inline constexpr int lengthWordBytes = 2;
inline constexpr std::size_t databaseBytes = std::size_t{databaseRecords} * recordBytes;

// Where a store's records lie: the bytes of its records, in place for as long as the space
// lives.
class RecordSpace {
 public:
  RecordSpace() = default;
  RecordSpace(const RecordSpace&) = delete;
  RecordSpace& operator=(const RecordSpace&) = delete;
  virtual ~RecordSpace() = default;

  virtual std::uint8_t* bytes() = 0;
  // Whether some of the bytes were taken away from under the store (another program shortened
  // the file): they read as zeros, and what is written there is kept nowhere.
  virtual bool shortened() const = 0;
};

class GeneStore {
 public:
  // A store that holds nothing: every access is Failure 52.
  GeneStore() = default;
  // The database's records in `space`, as they stand there.
  explicit GeneStore(std::shared_ptr<RecordSpace> space);
  // The database's records in memory of the store's own, every byte 0.
  static GeneStore inMemory();
  // Compact records for the positions of a world of `size`, in memory, every gene 0.
  static GeneStore compact(WorldSize size);

  // Records 1 to records() may be read and written.
  int records() const { return records_; }
  bool isCompact() const { return stride_ == geneCount; }
  // A compact store's records as records, record n at n; none for the database.
  const GeneRecord* compactRecords() const { return compactRecords_; }

  bool isOpen() const { return bytes_ != nullptr; }
  bool shortened() const { return held_ != nullptr && held_->space->shortened(); }

  // The stored length word of record n (always 20 for a compact record).
  int storedLength(int position) const;
  // The 20 gene bytes of record n (bytes beyond a shorter stored length read as 0).
  GeneRecord read(int position) const;
  // Writes the length word 20 (in the database) and the 20 gene bytes of record n, nothing
  // else. Inline, for the turns' writes; a closed store or a position outside 1 to records() is
  // refused as in `read`.
  void write(int position, const GeneRecord& genes) {
    if (bytes_ == nullptr || position < 1 || position > records_) refuse();
    std::uint8_t* record = bytes_ + std::size_t(position - 1) * stride_;
    if (!isCompact()) {
      record[0] = geneCount;
      record[1] = 0;
    }
    std::memcpy(record + geneOffset_, genes.data(), genes.size());
    noteWrite();
  }
  // The hot loops' accessors, for positions 1 to records() of an open store, unchecked.
  // The 20 gene bytes of record n in place.
  const std::uint8_t* genes(int position) const {
    return bytes_ + std::size_t(position - 1) * stride_ + geneOffset_;
  }
  // The stored length word of record n.
  int lengthWord(int position) const {
    if (isCompact()) return geneCount;
    return littleEndianAt<std::uint16_t>(bytes_ + std::size_t(position - 1) * stride_);
  }
  // Whether any of record n's 20 gene bytes is set: three word loads, no loop.
  bool anyGene(int position) const;
  // Copies record n of `source`, a store of the same layout and size (length word and genes);
  // n from 1 to records(), unchecked.
  void copyRecordFrom(const GeneStore& source, int position) {
    // Copies of a constant length, which the compiler makes a few moves.
    const std::size_t offset = std::size_t(position - 1) * stride_;
    if (isCompact()) {
      std::memcpy(bytes_ + offset, source.bytes_ + offset, geneCount);
    } else {
      std::memcpy(bytes_ + offset, source.bytes_ + offset, lengthWordBytes + geneCount);
    }
    noteWrite();
  }
  // Counts the writes through this store (and its copies), from 1 for a store just opened, 0
  // for one that holds nothing: what is derived from the records stays valid while the version
  // stays the same. A world whose generation is replaced forgets what it derived
  // (useGenerations in simulator/core/world.h).
  std::uint64_t version() const { return held_ != nullptr ? held_->version : 0; }
  // Copies the records of every position of `source`, a store of the same layout and size
  // (length word and genes): all but its last record.
  void copyRecordsFrom(const GeneStore& source);
  // Lets go of the records (a file's space unmaps and closes it when its last store goes).
  void close();

 private:
  struct Held {
    std::shared_ptr<RecordSpace> space;
    std::uint64_t version = 1;
  };
  GeneStore(std::shared_ptr<RecordSpace> space, int records, std::size_t stride, int geneOffset);
  void noteWrite() { ++held_->version; }
  std::size_t offsetOf(int position) const;
  // The failure of an access to a closed store or to a position outside it.
  [[noreturn]] void refuse() const;

  std::shared_ptr<Held> held_;
  std::uint8_t* bytes_ = nullptr;
  int records_ = 0;
  std::size_t stride_ = recordBytes;
  int geneOffset_ = lengthWordBytes;
  const GeneRecord* compactRecords_ = nullptr;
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
