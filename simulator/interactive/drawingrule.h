#pragma once
// How a position looks on the map: a cell's letter and colour from its gene sum, on the
// background colour of its terrain digit. The interactive map and a watched run's map both
// draw by it.

#include <cstdint>

namespace tavo {

// A blank for 0, else "Q" to "Z": (h div 26) + 81.
std::uint8_t cellSymbol(int geneSum);
// (h div 32) + 8: 8 to 15.
int cellColour(int geneSum);

}  // namespace tavo
