/*
 * Turns a PC colour number into one the terminal can show. The nearest cube or grey index for each
 * of the 16 palette entries is found at compile time, so a call only looks up tables. Terminals
 * with fewer colours go through a reordering table instead.
 */
#include "shared/console/terminalcolour.h"

#include <array>
#include <cstdint>

#include "shared/palette.h"

namespace tavo {

namespace {

constexpr std::array<int, 8> cursesOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The xterm 256-colour layout: 16 to 231 a 6 x 6 x 6 cube, 232 to 255 a ramp of greys.
constexpr Rgb rgbOfIndex(int index) {
  constexpr std::array<std::uint8_t, 6> levels = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {levels[cube / 36], levels[cube / 6 % 6], levels[cube % 6]};
}

constexpr int distance(Rgb a, Rgb b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// The strict comparison keeps the lower index on a tie, so a cube colour wins over an equal grey.
constexpr int nearestIndex(Rgb colour) {
  int best = 16;
  for (int index = 17; index < 256; ++index) {
    if (distance(rgbOfIndex(index), colour) < distance(rgbOfIndex(best), colour)) best = index;
  }
  return best;
}

constexpr std::array<int, 16> makeIndexes() {
  std::array<int, 16> indexes{};
  for (std::size_t pc = 0; pc < 16; ++pc) indexes[pc] = nearestIndex(palette[pc]);
  return indexes;
}

constexpr std::array<int, 16> index256OfPc = makeIndexes();
// 130 - 16 = 114 = 3 * 36 + 1 * 6 + 0, so red 175, green 95, blue 0.
static_assert(index256OfPc[6] == 130, "brown is the cube's dark orange");

}  // namespace

// Only the low four bits count, so 17 acts as 1. PC 12 becomes 9 with 16 colours, and 1 with 8,
// bold only as a foreground.
TerminalColour terminalColourOf(int pcColour, ColourLayer layer, int availableColours) {
  const int pc = pcColour & 0x0F;
  const bool bright = pc >= 8;
  const int dark = cursesOfPc[static_cast<std::size_t>(pc & 7)];
  if (availableColours >= 256) return {index256OfPc[static_cast<std::size_t>(pc)], false};
  if (availableColours >= 16) return {bright ? dark + 8 : dark, false};
  if (availableColours >= 8) return {dark, bright && layer == ColourLayer::foreground};
  return {};
}

}  // namespace tavo
