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
// Record n begins at (n - 1) x 128. A new file is 1871 x 128 + 2 bytes long.

#include "simulator/simulator.h"

namespace tavo {

inline constexpr int statusFileLength = 1871 * 128 + 2;

void saveStatus(Simulator& sim);  // L
void loadStatus(Simulator& sim);  // H

}  // namespace tavo
