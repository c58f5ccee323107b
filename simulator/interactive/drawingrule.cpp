/*
 * Integer division maps a gene sum to symbol and colour: 255 gives Z, 15.
 */
#include "simulator/interactive/drawingrule.h"

namespace tavo {

std::uint8_t cellSymbol(int geneSum) {
  if (geneSum == 0) return ' ';
  return static_cast<std::uint8_t>(geneSum / 26 + 81);
}

int cellColour(int geneSum) { return geneSum / 32 + 8; }

}  // namespace tavo
