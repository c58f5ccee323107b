/*
 * Writes a lineage as a flat run of bytes and rebuilds it, refusing bytes that contradict
 * themselves or the cells of the world. Encoding names taxa by id rather than by slot, because
 * decoding hands out slots afresh. Decoding passes one Reader through the header, the taxa and the
 * positions in that order, and the taxa fill the map from id to slot that the positions look up.
 * Checks that depend on which taxa have cells come after both.
 */
#include "simulator/core/lineageimage.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "shared/basictypes.h"
#include "shared/littleendian.h"

namespace tavo {

namespace {

// Seven words and the genome: 56 + 20 = 76 bytes.
constexpr std::size_t taxonBytes = 8 * 7 + geneCount;

void putWord(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
  const std::size_t at = bytes.size();
  bytes.resize(at + 8);
  putLittleEndian(bytes.data() + at, value);
}

// Stores the exact bits, so a time, +inf included, comes back unchanged.
void putTime(std::vector<std::uint8_t>& bytes, double time) {
  putWord(bytes, std::bit_cast<std::uint64_t>(time));
}

// Reads words from the front of the bytes; `whole` turns false at the first read past the end.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  bool whole = true;

  std::uint64_t word() {
    // `at` moves only after a successful check, so it never passes the end and the subtraction
    // cannot wrap. Nothing sets `whole` back to true, so a caller may test it once after several
    // reads.
    if (bytes.size() - at < 8) {
      whole = false;
      return 0;
    }
    const auto value = littleEndianAt<std::uint64_t>(bytes.data() + at);
    at += 8;
    return value;
  }
  double time() { return std::bit_cast<double>(word()); }
  GeneRecord genome() {
    GeneRecord genes{};
    if (bytes.size() - at < geneCount) {
      whole = false;
      return genes;
    }
    std::memcpy(genes.data(), bytes.data() + at, geneCount);
    at += geneCount;
    return genes;
  }
};

// Times are cycle numbers, which the files print as integers; a living taxon's destruction time
// is +inf.
bool isDestructionTime(double time) { return isCycleNumber(time) || time == livingTime; }

// One taxon read into the next slot; false when it breaks the layout's rules.
bool readTaxon(Reader& reader, Lineage& lineage,
               std::unordered_map<std::uint64_t, std::int32_t>& slotOf) {
  Taxon taxon;
  taxon.inUse = true;
  taxon.id = reader.word();
  const std::uint64_t ancestor = reader.word();
  taxon.originTime = reader.time();
  taxon.destructionTime = reader.time();
  taxon.totOrgs = static_cast<std::int64_t>(reader.word());
  taxon.numOffspring = static_cast<std::int64_t>(reader.word());
  // The word kept free is skipped whatever it holds.
  reader.word();
  taxon.genome = reader.genome();
  // Strictly increasing ids rule out duplicates.
  const bool ordered = lineage.taxa.empty() || taxon.id > lineage.taxa.back().id;
  if (!reader.whole || !ordered || taxon.id == 0 || taxon.id >= lineage.nextId) return false;
  if (!isCycleNumber(taxon.originTime) || !isDestructionTime(taxon.destructionTime)) return false;
  const auto slot = static_cast<std::int32_t>(lineage.taxa.size());
  taxon.root = slot;
  if (ancestor != 0) {
    // Only taxa already read are in the map, so an ancestor always comes earlier and no cycle can
    // form. Its root and depth are therefore final: a child of a taxon at depth 2 gets depth 3 and
    // the same root.
    const auto found = slotOf.find(ancestor);
    if (found == slotOf.end()) return false;
    Taxon& parent = lineage.taxa[std::size_t(found->second)];
    parent.keptChildren += 1;
    taxon.ancestor = found->second;
    taxon.root = parent.root;
    taxon.depth = parent.depth + 1;
  }
  slotOf.emplace(taxon.id, slot);
  lineage.taxa.push_back(taxon);
  return true;
}

// Each position's taxon, which must carry the genome the position holds.
bool readPositions(Reader& reader, Lineage& lineage, const GeneStore& current,
                   const std::unordered_map<std::uint64_t, std::int32_t>& slotOf) {
  for (int position = 1; position <= lineage.positions(); ++position) {
    const std::uint64_t id = reader.word();
    if (!reader.whole) return false;
    if (id == 0) {
      // An empty position must be empty in the world too, otherwise a cell would be left without a
      // taxon.
      if (current.anyGene(position)) return false;
      continue;
    }
    const auto found = slotOf.find(id);
    if (found == slotOf.end()) return false;
    Taxon& taxon = lineage.taxa[std::size_t(found->second)];
    if (std::memcmp(taxon.genome.data(), current.genes(position), geneCount) != 0) return false;
    // The cell counts are not in the bytes; they grow here, one per position.
    taxon.numOrgs += 1;
    lineage.individuals += 1;
    lineage.taxonAt[std::size_t(position)] = found->second;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> encodeLineage(const Lineage& lineage) {
  const std::vector<std::int32_t> order = taxaInOrder(lineage);
  std::vector<std::uint8_t> bytes;
  // The header takes 16 bytes; with 2 taxa and 100 positions the whole is 16 + 152 + 800 = 968.
  bytes.reserve(16 + order.size() * taxonBytes + std::size_t(lineage.positions()) * 8);
  putWord(bytes, lineage.nextId);
  putWord(bytes, order.size());
  for (const std::int32_t slot : order) {
    const Taxon& taxon = lineage.taxa[std::size_t(slot)];
    putWord(bytes, taxon.id);
    putWord(bytes, taxon.ancestor == noTaxon ? 0 : lineage.taxa[std::size_t(taxon.ancestor)].id);
    putTime(bytes, taxon.originTime);
    putTime(bytes, taxon.destructionTime);
    putWord(bytes, std::uint64_t(taxon.totOrgs));
    putWord(bytes, std::uint64_t(taxon.numOffspring));
    putWord(bytes, 0);
    bytes.insert(bytes.end(), taxon.genome.begin(), taxon.genome.end());
  }
  for (int position = 1; position <= lineage.positions(); ++position) {
    const std::int32_t slot = lineage.taxonAt[std::size_t(position)];
    putWord(bytes, slot == noTaxon ? 0 : lineage.taxa[std::size_t(slot)].id);
  }
  return bytes;
}

std::optional<Lineage> decodeLineage(std::span<const std::uint8_t> bytes, const GeneStore& current,
                                     TaxaKept kept) {
  Reader reader{bytes};
  Lineage lineage = emptyLineage(kept, current.records() - 1);
  lineage.nextId = reader.word();
  const std::uint64_t count = reader.word();
  // A count the bytes cannot hold is refused before anything is made for it; ids are printed as
  // signed 64-bit numbers.
  if (!reader.whole || count > bytes.size() / taxonBytes ||
      lineage.nextId > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  // The bound above limits this: 760 bytes allow at most 10 taxa.
  lineage.taxa.reserve(std::size_t(count));
  std::unordered_map<std::uint64_t, std::int32_t> slotOf;
  for (std::uint64_t k = 0; k < count; ++k)
    if (!readTaxon(reader, lineage, slotOf)) return std::nullopt;
  // Bytes left over after the last position are refused as well.
  if (!readPositions(reader, lineage, current, slotOf) || reader.at != bytes.size())
    return std::nullopt;
  // Waits for the positions, which show the taxa that still have cells: +inf must go with a living
  // taxon and a finite time with an extinct one.
  for (const Taxon& taxon : lineage.taxa)
    if (taxon.lives() != (taxon.destructionTime == livingTime)) return std::nullopt;
  // Comes last, when links, counts and positions are complete and nothing can be refused any more.
  rebuildLineage(lineage);
  return lineage;
}

}  // namespace tavo
