#pragma once
// The status image of a world of another size than the classic one, which has a layout of its
// own (simulator/core/statusimage.h chooses the form by the world's size). Made for large
// worlds: no records of 128 bytes, every section as long as the world needs. Little-endian
// throughout; P is rows x columns:
//
//   bytes      content
//   8          the magic "TAVOSIZE"
//   4          the layout's version, 1
//   4 + 4      rows and columns: each 1 to largestSide, at most largestPositions in all, and
//              never the classic size (a classic world always has the classic form)
//   then the sections in this order, each an 8-byte mark, its length n (8 bytes) and n bytes:
//   "TAVOGENE" P x 20   the 20 gene bytes of position n at (n - 1) x 20
//   "TAVOTERR" P        the terrain characters
//   "TAVOENRG" P        the energies
//   "TAVOCYCL" 8        the cycle number that starts next, an IEEE double
//   "TAVOMUTA" 2        the mutation frequency, signed
//   "TAVORAND" 16       the seeded generator (optional): PCG32's 64-bit state and increment
//   "TAVOTAXA" n        the lineage (optional; simulator/core/lineageimage.h, P positions)
//   "TAVOEVNT" n        the events' state (optional; tavo batch's own bytes)
//   8          the FNV-1a 64-bit hash of every byte before it
//
// The reader takes all of it or nothing: a file cut short, a section out of its place or of
// another length, bytes after the hash or a hash that does not match are refused, so that a
// damaged file is never half loaded.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "shared/worldsize.h"
#include "simulator/core/statusimage.h"

namespace tavo {

// Whether the bytes begin with the sized form's magic (whatever follows it).
bool hasSizedMagic(std::span<const std::uint8_t> bytes);

// The size the header gives; nothing when the header is cut short, of another version or
// gives a size the layout does not allow. The rest of the file is not looked at.
std::optional<WorldSize> sizedHeaderSize(std::span<const std::uint8_t> bytes);

// The whole file for `saved`, whose size is not the classic one.
std::vector<std::uint8_t> encodeSizedStatus(const SavedWorld& saved);

// Nothing unless the bytes are a whole, undamaged file of the sized form.
std::optional<SavedWorld> decodeSizedStatus(std::span<const std::uint8_t> bytes);

}  // namespace tavo
