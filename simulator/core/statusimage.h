#pragma once
// The status image: a whole world as the bytes of a status file (saved with L and loaded with
// H, and batch runs' checkpoints), and back. No file is opened here
// (simulator/runfiles/statusfile.h reads one). A classic world has the classic layout below; a
// world of any other size has a layout of its own (simulator/core/sizedstatusimage.h), which
// the reader tells by its magic.
//
//   records      content                          stored as
//   1 to P       gene record of position n        length word 20, 20 gene bytes
//   P + 1-1855   piece k of the map               length word, up to 126 characters
//   1856-1870    piece k of the energies          length word, up to 126 bytes
//   1871         cycleNumber                      8 bytes, IEEE double, little-endian
//   1872         mutationFrequency                2 bytes, signed, little-endian
//   1873         the seeded generator (optional)  length word 16, then PCG32's 64-bit state
//                                                 and 64-bit increment, little-endian
//
// P is classicPositions, the classic world's positions. Record n begins at (n - 1) x 128. A
// new file is 1871 x 128 + 2 bytes long, or 1872 x 128 + 18 with the generator. Piece k holds
// characters 126 k - 125 to 126 k; the bytes of a record after its value are never written. Readers
// of the 1872 records ignore record 1873; it counts only when its length word is exactly 16 (0
// means none; any other word, or a record cut short, is a damaged generator), and a save without a
// generator over a file that reaches it writes the length word 0 there, so that a stale generator
// is never resumed with another world.
//
// A world that keeps its lineage has it after record 1873, from record 1874 on (byte 1873 x
// 128), not cut into records: the 8 bytes "TAVOTAXA", its length n (64-bit), n bytes (the
// layout of simulator/core/lineageimage.h) and their FNV-1a 64-bit hash. It counts only when
// all of it is there and the hash agrees; a save without a lineage over a file that holds one
// writes zeros over the 8 bytes of its mark. A batch run's checkpoint that acts on an events
// file keeps their state right after the lineage (or where the lineage would begin, without
// one) in the same form under the mark "TAVOEVNT"; its bytes are tavo batch's own
// (simulator/events/schedulestate.h).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shared/random.h"
#include "shared/worldsize.h"
#include "simulator/core/world.h"

namespace tavo {

inline constexpr int statusFileLength = 1871 * 128 + 2;
// The bytes that a load reads and a save starts from: everything up to the generator's end and
// the lineage's mark (which a save without a lineage clears).
inline constexpr int statusImageLength = 1873 * 128 + 8;

// What a status file holds.
struct SavedWorld {
  WorldSize size = classicSize;
  std::vector<GeneRecord> genes = std::vector<GeneRecord>(classicPositions);  // position n at n - 1
  std::string map;
  EnergyMap energy = EnergyMap(classicPositions);
  double cycleNumber = 0;
  std::int16_t mutationFrequency = 0;
  std::optional<GeneratorState> generator;  // only from a seeded run
  // Record 1873 is there but holds no whole generator (a file cut inside it, say): the world
  // loads, but a run that meant to resume its draws cannot.
  bool generatorDamaged = false;
  std::vector<std::uint8_t> lineage;  // the lineage's bytes; empty when the file has none
  // The lineage's mark is there but no whole section follows it (cut short, or its hash does not
  // match its bytes): the world loads without a lineage.
  bool lineageDamaged = false;
  // What a batch run keeps of its events (which have acted, and its log), in the front end's
  // own layout; empty when the file has none.
  std::vector<std::uint8_t> schedule;
};

SavedWorld savedWorldOf(const World& world);

// A classic world: writes the layout over the first statusFileLength bytes of `image` (grown
// with zeros when shorter); every byte the layout does not use keeps its value, unless `image`
// holds a file of the sized form, none of whose bytes are the classic layout's: it starts
// afresh. A world of another size: `image` becomes its file of the sized form, whole.
void encodeStatus(const SavedWorld& saved, std::vector<std::uint8_t>& image);

// Either form, by its first bytes. Nothing when the bytes are not a whole status file: for the
// classic form shorter than the layout, a gene record whose length word is not 20, a piece
// longer than 126, energies that are not one a position, a cycle number that is not a whole
// number from 0 to 2^53 - 1, or a generator whose increment is even (PCG32's never is); for
// the sized form anything but the whole, undamaged file.
std::optional<SavedWorld> decodeStatus(std::span<const std::uint8_t> bytes);

// The size of the world that the bytes of a status file hold, from their first bytes alone:
// the classic size for the classic form, the header's for the sized form, and nothing for a
// sized header of another version or of a size the layout does not allow. Whether the rest is
// whole is decodeStatus's to say: what a loader asks to make a world of the size first.
std::optional<WorldSize> statusSizeOf(std::span<const std::uint8_t> bytes);

}  // namespace tavo
