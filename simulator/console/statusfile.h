#pragma once
// Status files: a whole world saved with L and loaded with H.
//
//   records      content                          stored as
//   1 to 1840    gene record of position n        length word 20, 20 gene bytes
//   1841-1855    piece k of the map               length word, up to 126 characters
//   1856-1870    piece k of the energies          length word, up to 126 bytes
//   1871         cycleNumber                      8 bytes, IEEE double, little-endian
//   1872         mutationFrequency                2 bytes, signed, little-endian
//
// Record n begins at (n - 1) x 128. A new file is 1871 x 128 + 2 bytes long. Piece k holds
// characters 126 k - 125 to 126 k; the bytes of a record after its value are never written.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simulator/simulator.h"

namespace tavo {

inline constexpr int statusFileLength = 1871 * 128 + 2;

void saveStatus(Simulator& sim);  // L
void loadStatus(Simulator& sim);  // H

// What a status file holds.
struct SavedWorld {
  std::vector<GeneRecord> genes = std::vector<GeneRecord>(positionCount);  // position n at n - 1
  std::string map;
  EnergyMap energy{};
  double cycleNumber = 0;
  std::int16_t mutationFrequency = 0;
};

SavedWorld savedWorldOf(const World& world);

// Writes the layout over the first statusFileLength bytes of `image` (grown with zeros when
// shorter); every byte the layout does not use keeps its value.
void encodeStatus(const SavedWorld& saved, std::vector<std::uint8_t>& image);

// Nothing when the bytes are not a whole status file: shorter than the layout, a gene record
// whose length word is not 20, a piece longer than 126, energies that are not 1840 bytes, or a
// cycle number that is not a finite value.
std::optional<SavedWorld> decodeStatus(std::span<const std::uint8_t> bytes);

}  // namespace tavo
