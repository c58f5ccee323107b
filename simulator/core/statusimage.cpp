#include "simulator/core/statusimage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

#include "shared/basictypes.h"
#include "shared/bytes.h"
#include "shared/failures.h"
#include "shared/littleendian.h"
#include "simulator/core/lineageimage.h"
#include "simulator/core/sizedstatusimage.h"

namespace tavo {

namespace {

constexpr int pieceLength = 126;
constexpr int pieceCount = 15;
// The records after the gene records of the classic world's positions.
constexpr int firstMapPiece = classicPositions + 1;
constexpr int firstEnergyPiece = firstMapPiece + pieceCount;
constexpr int cycleRecord = firstEnergyPiece + pieceCount;
constexpr int frequencyRecord = cycleRecord + 1;
constexpr int generatorRecord = frequencyRecord + 1;
constexpr std::uint16_t generatorLength = 16;
constexpr int firstLineageRecord = generatorRecord + 1;
constexpr std::string_view lineageMark = "TAVOTAXA";
constexpr std::string_view scheduleMark = "TAVOEVNT";

constexpr std::size_t offsetOf(int record) {
  return static_cast<std::size_t>(record - 1) * recordBytes;
}
static_assert(statusFileLength == offsetOf(frequencyRecord) + 2 &&
              statusImageLength == offsetOf(firstLineageRecord) + 8);

void putWord(std::vector<std::uint8_t>& image, std::size_t offset, std::uint16_t value) {
  putLittleEndian(image.data() + offset, value);
}

std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return littleEndianAt<std::uint16_t>(bytes.data() + offset);
}

// A text value: its length word, then its bytes.
void putText(std::vector<std::uint8_t>& image, int record, std::string_view text) {
  const std::size_t offset = offsetOf(record);
  putWord(image, offset, static_cast<std::uint16_t>(text.size()));
  std::copy(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(offset + 2));
}

// Piece k (from 1) of a text: up to 126 characters from character 126 k - 125 on.
std::string_view pieceOf(std::string_view text, int k) {
  const std::size_t start = static_cast<std::size_t>(k - 1) * pieceLength;
  if (start >= text.size()) return {};
  return text.substr(start, pieceLength);
}

void putDouble(std::vector<std::uint8_t>& image, std::size_t offset, double value) {
  putLittleEndian(image.data() + offset, std::bit_cast<std::uint64_t>(value));
}

void putWord64(std::vector<std::uint8_t>& image, std::size_t offset, std::uint64_t value) {
  putLittleEndian(image.data() + offset, value);
}

std::uint64_t word64At(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return littleEndianAt<std::uint64_t>(bytes.data() + offset);
}

// Record 1873: written with a generator; cleared (length 0) when an older save left one there.
void putGenerator(std::vector<std::uint8_t>& image,
                  const std::optional<GeneratorState>& generator) {
  const std::size_t offset = offsetOf(generatorRecord);
  if (generator) {
    if (image.size() < offset + 2 + generatorLength) image.resize(offset + 2 + generatorLength, 0);
    putWord(image, offset, generatorLength);
    putWord64(image, offset + 2, generator->state);
    putWord64(image, offset + 10, generator->increment);
  } else if (image.size() >= offset + 2) {
    // A file too short for the length word cannot hold a generator either: it keeps its length.
    putWord(image, offset, 0);
  }
}

// What record 1873 holds: nothing (the file ends before it, or its length word is 0), a
// generator, or something that is neither: a length word of another value or a record cut short.
enum class GeneratorRecord { none, whole, damaged };

GeneratorRecord generatorRecordIn(std::span<const std::uint8_t> bytes) {
  const std::size_t offset = offsetOf(generatorRecord);
  if (bytes.size() <= offset) return GeneratorRecord::none;
  if (bytes.size() < offset + 2) return GeneratorRecord::damaged;
  const std::uint16_t length = wordAt(bytes, offset);
  if (length == 0) return GeneratorRecord::none;
  if (length != generatorLength || bytes.size() < offset + 2 + generatorLength)
    return GeneratorRecord::damaged;
  return GeneratorRecord::whole;
}

GeneratorState generatorAt(std::span<const std::uint8_t> bytes) {
  const std::size_t offset = offsetOf(generatorRecord);
  return GeneratorState{word64At(bytes, offset + 2), word64At(bytes, offset + 10)};
}

double doubleAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return std::bit_cast<double>(littleEndianAt<std::uint64_t>(bytes.data() + offset));
}

// The pieces of one text, joined; nothing when a piece claims more than its record holds.
std::optional<std::string> joinedPieces(std::span<const std::uint8_t> bytes, int firstRecord) {
  std::string text;
  for (int k = 0; k < pieceCount; ++k) {
    const std::size_t offset = offsetOf(firstRecord + k);
    const std::uint16_t length = wordAt(bytes, offset);
    if (length > pieceLength) return std::nullopt;
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(offset + 2);
    text.append(start, start + length);
  }
  return text;
}

// A section after the layout: its mark, its length n (64-bit), n bytes and their FNV-1a hash; or,
// for no bytes, zeros over the mark of one that an older save left there.
void putSection(std::vector<std::uint8_t>& image, std::size_t offset, std::string_view mark,
                const std::vector<std::uint8_t>& content) {
  if (content.empty()) {
    // Only a mark is cleared: any other bytes there are none of the layout's and keep their value.
    const auto at = image.begin() + std::ptrdiff_t(offset);
    if (image.size() >= offset + mark.size() && std::equal(mark.begin(), mark.end(), at))
      std::fill_n(at, mark.size(), 0);
    return;
  }
  image.resize(std::max(image.size(), offset + 24 + content.size()), 0);
  std::copy(mark.begin(), mark.end(), image.begin() + std::ptrdiff_t(offset));
  putWord64(image, offset + 8, content.size());
  std::copy(content.begin(), content.end(), image.begin() + std::ptrdiff_t(offset + 16));
  putWord64(image, offset + 16 + content.size(), fnv1a(content));
}

bool markAt(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view mark) {
  return bytes.size() >= offset + mark.size() &&
         std::equal(mark.begin(), mark.end(), bytes.begin() + std::ptrdiff_t(offset));
}

// The section's bytes when the file holds a whole one at `offset`.
std::vector<std::uint8_t> sectionIn(std::span<const std::uint8_t> bytes, std::size_t offset,
                                    std::string_view mark) {
  if (bytes.size() < offset + 24) return {};
  if (!std::equal(mark.begin(), mark.end(), bytes.begin() + std::ptrdiff_t(offset))) return {};
  const std::uint64_t length = word64At(bytes, offset + 8);
  if (length > bytes.size() - offset - 24) return {};
  const auto content = bytes.subspan(offset + 16, std::size_t(length));
  if (word64At(bytes, offset + 16 + std::size_t(length)) != fnv1a(content)) return {};
  return {content.begin(), content.end()};
}

// The events' section follows the lineage's, or takes its place when there is none.
std::size_t scheduleOffset(const std::vector<std::uint8_t>& lineage) {
  return offsetOf(firstLineageRecord) + (lineage.empty() ? 0 : 24 + lineage.size());
}

}  // namespace

SavedWorld savedWorldOf(const World& world) {
  SavedWorld saved;
  saved.size = world.size;
  saved.genes.resize(std::size_t(world.size.positions()));
  for (int position = 1; position <= world.size.positions(); ++position) {
    saved.genes[std::size_t(position - 1)] = world.currentGeneration.read(position);
  }
  saved.map = world.map;
  saved.energy = world.energy;
  saved.cycleNumber = world.cycleNumber;
  saved.mutationFrequency = world.mutationFrequency;
  saved.generator = world.random.generator();
  if (world.lineage) saved.lineage = encodeLineage(*world.lineage);
  return saved;
}

void encodeStatus(const SavedWorld& saved, std::vector<std::uint8_t>& image) {
  if (!saved.size.isClassic()) {
    image = encodeSizedStatus(saved);
    return;
  }
  if (hasSizedMagic(image)) image.clear();
  if (image.size() < statusFileLength) image.resize(statusFileLength, 0);
  for (int position = 1; position <= classicPositions; ++position) {
    const GeneRecord& genes = saved.genes[position - 1];
    putText(image, position,
            std::string_view(reinterpret_cast<const char*>(genes.data()), genes.size()));
  }
  const std::string_view energy(reinterpret_cast<const char*>(saved.energy.data()),
                                saved.energy.size());
  for (int k = 1; k <= pieceCount; ++k) {
    putText(image, firstMapPiece - 1 + k, pieceOf(saved.map, k));
    putText(image, firstEnergyPiece - 1 + k, pieceOf(energy, k));
  }
  putDouble(image, offsetOf(cycleRecord), saved.cycleNumber);
  putWord(image, offsetOf(frequencyRecord), static_cast<std::uint16_t>(saved.mutationFrequency));
  // Record 1873 comes before the lineage, with a length word of 0 when there is no generator.
  const bool sections = !saved.lineage.empty() || !saved.schedule.empty();
  if (sections && image.size() < offsetOf(firstLineageRecord))
    image.resize(offsetOf(firstLineageRecord), 0);
  putGenerator(image, saved.generator);
  putSection(image, offsetOf(firstLineageRecord), lineageMark, saved.lineage);
  putSection(image, scheduleOffset(saved.lineage), scheduleMark, saved.schedule);
}

std::optional<SavedWorld> decodeStatus(std::span<const std::uint8_t> bytes) {
  // A classic file begins with the length word 20 of its first record, never with the magic.
  if (hasSizedMagic(bytes)) return decodeSizedStatus(bytes);
  if (bytes.size() < statusFileLength) return std::nullopt;
  SavedWorld saved;
  for (int position = 1; position <= classicPositions; ++position) {
    const std::size_t offset = offsetOf(position);
    if (wordAt(bytes, offset) != geneCount) return std::nullopt;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 2), geneCount,
                saved.genes[position - 1].begin());
  }
  std::optional<std::string> map = joinedPieces(bytes, firstMapPiece);
  std::optional<std::string> energy = joinedPieces(bytes, firstEnergyPiece);
  if (!map || !energy || energy->size() != std::size_t(classicPositions)) return std::nullopt;
  saved.map = std::move(*map);
  std::copy(energy->begin(), energy->end(), saved.energy.begin());
  saved.cycleNumber = doubleAt(bytes, offsetOf(cycleRecord));
  if (!isCycleNumber(saved.cycleNumber)) return std::nullopt;
  saved.mutationFrequency = static_cast<std::int16_t>(wordAt(bytes, offsetOf(frequencyRecord)));
  switch (generatorRecordIn(bytes)) {
    case GeneratorRecord::none: break;
    case GeneratorRecord::damaged: saved.generatorDamaged = true; break;
    case GeneratorRecord::whole:
      saved.generator = generatorAt(bytes);
      // PCG32's increment is always odd; with an even one its draws can repeat one value for
      // ever, and a draw that waits for another value never ends.
      if (saved.generator->increment % 2 == 0) return std::nullopt;
      break;
  }
  saved.lineage = sectionIn(bytes, offsetOf(firstLineageRecord), lineageMark);
  saved.lineageDamaged =
      saved.lineage.empty() && markAt(bytes, offsetOf(firstLineageRecord), lineageMark);
  saved.schedule = sectionIn(bytes, scheduleOffset(saved.lineage), scheduleMark);
  return saved;
}

std::optional<WorldSize> statusSizeOf(std::span<const std::uint8_t> bytes) {
  if (hasSizedMagic(bytes)) return sizedHeaderSize(bytes);
  return classicSize;
}

}  // namespace tavo
