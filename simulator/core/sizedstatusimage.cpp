/*
 * Turns a SavedWorld of a size other than the classic one into a single byte image and back. The
 * writer appends a header, five required sections, up to three optional ones and a hash of all
 * that precedes it. The reader checks the header, then the hash, and only then walks the sections
 * with a SectionReader. Both sides name the sections in the same order, so a change to one needs
 * the same change in the other.
 */
#include "simulator/core/sizedstatusimage.h"

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstring>
#include <string_view>

#include "shared/basictypes.h"
#include "shared/bytes.h"
#include "shared/littleendian.h"

namespace tavo {

namespace {

constexpr std::string_view magic = "TAVOSIZE";
// The reader refuses any other number, so files written under a new number are not read by code
// that knows only this one.
constexpr std::uint32_t layoutVersion = 1;
// Magic, version, rows and columns: the fields start at bytes 0, 8, 12 and 16, and the first
// section at byte 20.
constexpr std::size_t headerBytes = 8 + 4 + 4 + 4;
constexpr std::size_t sectionHeadBytes = 8 + 8;
constexpr std::size_t hashBytes = 8;

namespace mark {
// Each mark must be exactly 8 characters: the reader looks for the section's length 8 bytes after
// the mark's start.
constexpr std::string_view genes = "TAVOGENE";
constexpr std::string_view terrain = "TAVOTERR";
constexpr std::string_view energy = "TAVOENRG";
constexpr std::string_view cycle = "TAVOCYCL";
constexpr std::string_view mutation = "TAVOMUTA";
constexpr std::string_view generator = "TAVORAND";
constexpr std::string_view lineage = "TAVOTAXA";
constexpr std::string_view events = "TAVOEVNT";
}  // namespace mark

constexpr std::size_t generatorBytes = 16;

// The gene records side by side are the section's bytes as they stand.
static_assert(sizeof(GeneRecord) == geneCount);

// The span borrows the text's storage, so the text must outlive it.
std::span<const std::uint8_t> bytesOfText(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The argument's type sets the width of the field: a std::uint32_t adds 4 bytes, a std::uint16_t
// adds 2. That is why callers cast before they append.
template <std::unsigned_integral Word>
void append(std::vector<std::uint8_t>& image, Word value) {
  const std::size_t at = image.size();
  image.resize(at + sizeof(Word));
  putLittleEndian(image.data() + at, value);
}

void append(std::vector<std::uint8_t>& image, std::span<const std::uint8_t> bytes) {
  image.insert(image.end(), bytes.begin(), bytes.end());
}

// A section's mark and length, then its content.
void appendSection(std::vector<std::uint8_t>& image, std::string_view sectionMark,
                   std::span<const std::uint8_t> content) {
  append(image, bytesOfText(sectionMark));
  append(image, std::uint64_t{content.size()});
  append(image, content);
}

std::vector<std::uint8_t> generatorBytesOf(const GeneratorState& generator) {
  std::vector<std::uint8_t> bytes;
  append(bytes, generator.state);
  append(bytes, generator.increment);
  return bytes;
}

// Walks the sections from the header on, each only when it stands next in the file.
struct SectionReader {
  std::span<const std::uint8_t> body;  // everything before the hash
  // Never passes body.size(), because take moves it only after checking the length; the
  // subtractions below rely on that. The body must therefore hold at least the header.
  std::size_t at = headerBytes;

  bool nextIs(std::string_view sectionMark) const {
    return body.size() - at >= sectionHeadBytes &&
           std::equal(sectionMark.begin(), sectionMark.end(), body.begin() + std::ptrdiff_t(at));
  }
  // The next section's content, when it has this mark and the file holds all of it.
  std::optional<std::span<const std::uint8_t>> take(std::string_view sectionMark) {
    if (!nextIs(sectionMark)) return std::nullopt;
    const auto length = littleEndianAt<std::uint64_t>(body.data() + at + 8);
    // Compared by subtraction, since adding a huge length to `at` could wrap around. In a body of
    // 100 bytes with `at` at 20, the longest content accepted is 100 - 20 - 16 = 64 bytes.
    if (length > body.size() - at - sectionHeadBytes) return std::nullopt;
    const std::span<const std::uint8_t> content = body.subspan(at + sectionHeadBytes, length);
    at += sectionHeadBytes + content.size();
    return content;
  }
  // The same for a section whose length the layout fixes.
  std::optional<std::span<const std::uint8_t>> take(std::string_view sectionMark,
                                                    std::size_t length) {
    // A section of the wrong length has already been stepped over when this returns nothing, so
    // the caller has to give up rather than try another mark.
    const auto content = take(sectionMark);
    if (!content || content->size() != length) return std::nullopt;
    return content;
  }
  bool atEnd() const { return at == body.size(); }
};

// The sections of the generator, the lineage and the events, each there or not.
bool readOptionalSections(SectionReader& reader, SavedWorld& saved) {
  // Asking first separates a section that is absent, which is fine, from one that is present but
  // cut short or of the wrong length, which fails the whole read.
  if (reader.nextIs(mark::generator)) {
    const auto generator = reader.take(mark::generator, generatorBytes);
    if (!generator) return false;
    saved.generator = GeneratorState{littleEndianAt<std::uint64_t>(generator->data()),
                                     littleEndianAt<std::uint64_t>(generator->data() + 8)};
    // PCG32's increment is always odd, as in the classic form.
    if (saved.generator->increment % 2 == 0) return false;
  }
  // The pairs stand in file order. If the events came before the lineage, the lineage would be
  // skipped here, its bytes would be left over, and the atEnd test in decodeSizedStatus would
  // refuse the file.
  for (const auto& [sectionMark, bytes] :
       {std::pair{mark::lineage, &saved.lineage}, std::pair{mark::events, &saved.schedule}}) {
    if (!reader.nextIs(sectionMark)) continue;
    const auto content = reader.take(sectionMark);
    if (!content) return false;
    bytes->assign(content->begin(), content->end());
  }
  return true;
}

}  // namespace

bool hasSizedMagic(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

std::optional<WorldSize> sizedHeaderSize(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < headerBytes || !hasSizedMagic(bytes)) return std::nullopt;
  if (littleEndianAt<std::uint32_t>(bytes.data() + 8) != layoutVersion) return std::nullopt;
  const auto rows = littleEndianAt<std::uint32_t>(bytes.data() + 12);
  const auto columns = littleEndianAt<std::uint32_t>(bytes.data() + 16);
  // The range is tested on the unsigned values, before they are converted to int.
  if (!isWorldSize(rows, columns)) return std::nullopt;
  const WorldSize size{int(rows), int(columns)};
  if (size.isClassic()) return std::nullopt;
  return size;
}

std::vector<std::uint8_t> encodeSizedStatus(const SavedWorld& saved) {
  const auto positions = std::size_t(saved.size.positions());
  // A copy, so that the saved world keeps its map. The resize also cuts a longer map, which makes
  // the section exactly as long as the reader demands.
  std::string terrain = saved.map;
  // A shorter map reads as terrain 0 after its end, which "0" says in the same way.
  terrain.resize(positions, '0');
  std::vector<std::uint8_t> image;
  image.reserve(headerBytes + 8 * sectionHeadBytes + positions * (geneCount + 2) +
                saved.lineage.size() + saved.schedule.size() + 32);
  append(image, bytesOfText(magic));
  append(image, layoutVersion);
  append(image, std::uint32_t(saved.size.rows));
  append(image, std::uint32_t(saved.size.columns));
  // Lengths here come from the world's size, not from the vectors, so saved.genes and saved.energy
  // must hold one entry for each position.
  appendSection(image, mark::genes, {saved.genes.front().data(), positions * geneCount});
  appendSection(image, mark::terrain, bytesOfText(terrain));
  appendSection(image, mark::energy, {saved.energy.data(), positions});
  std::vector<std::uint8_t> cycle;
  // The double's bit pattern is stored, so the number comes back exactly.
  append(cycle, std::bit_cast<std::uint64_t>(saved.cycleNumber));
  appendSection(image, mark::cycle, cycle);
  std::vector<std::uint8_t> mutation;
  // The same 16 bits taken as unsigned: -1 is stored as 65535, and the reader's cast turns it into
  // -1 again.
  append(mutation, static_cast<std::uint16_t>(saved.mutationFrequency));
  appendSection(image, mark::mutation, mutation);
  if (saved.generator) appendSection(image, mark::generator, generatorBytesOf(*saved.generator));
  if (!saved.lineage.empty()) appendSection(image, mark::lineage, saved.lineage);
  if (!saved.schedule.empty()) appendSection(image, mark::events, saved.schedule);
  // The hash is computed before append lengthens the image, so it does not cover itself.
  append(image, fnv1a(image));
  return image;
}

std::optional<SavedWorld> decodeSizedStatus(std::span<const std::uint8_t> bytes) {
  const std::optional<WorldSize> size = sizedHeaderSize(bytes);
  // The 8 bytes beyond the header keep the subtraction below from wrapping and leave a body of at
  // least 20 bytes, where the reader starts.
  if (!size || bytes.size() < headerBytes + hashBytes) return std::nullopt;
  SectionReader reader{bytes.first(bytes.size() - hashBytes)};
  if (fnv1a(reader.body) != littleEndianAt<std::uint64_t>(bytes.data() + reader.body.size()))
    return std::nullopt;
  const auto positions = std::size_t(size->positions());
  // Each section is taken only if the one before it was, so the test of `mutation` vouches for all
  // five. For a world of 10 x 30 the genes take 300 x 20 = 6000 bytes, and the reader moves from
  // 20 to 20 + 16 + 6000 = 6036, where the terrain must begin.
  const auto genes = reader.take(mark::genes, positions * geneCount);
  const auto terrain = genes ? reader.take(mark::terrain, positions) : std::nullopt;
  const auto energy = terrain ? reader.take(mark::energy, positions) : std::nullopt;
  const auto cycle = energy ? reader.take(mark::cycle, 8) : std::nullopt;
  const auto mutation = cycle ? reader.take(mark::mutation, 2) : std::nullopt;
  if (!mutation) return std::nullopt;
  SavedWorld saved;
  saved.size = *size;
  saved.genes.resize(positions);
  // Fits exactly: take has checked the length as positions x geneCount, and a GeneRecord is
  // geneCount bytes without padding.
  std::memcpy(saved.genes.data(), genes->data(), genes->size());
  saved.map.assign(terrain->begin(), terrain->end());
  saved.energy.assign(energy->begin(), energy->end());
  saved.cycleNumber = std::bit_cast<double>(littleEndianAt<std::uint64_t>(cycle->data()));
  // Any 8 bytes form some double, so the value itself has to be tested, even under a matching
  // hash.
  if (!isCycleNumber(saved.cycleNumber)) return std::nullopt;
  saved.mutationFrequency =
      static_cast<std::int16_t>(littleEndianAt<std::uint16_t>(mutation->data()));
  // The optional sections are read first, which moves the reader; whatever then remains before the
  // hash, such as an unknown mark or a repeated section, refuses the file.
  if (!readOptionalSections(reader, saved) || !reader.atEnd()) return std::nullopt;
  return saved;
}

}  // namespace tavo
