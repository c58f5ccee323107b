#pragma once
// The colours an X server shows, read from `xwd -root` (XWD: a header of big-endian 32-bit
// words, a colour map, then the pixels of a ZPixmap), for looking at what a real terminal made
// of the picture it was sent.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/tmuxpane.h"

namespace tavo::testing {

namespace xwd {
inline std::uint32_t word(const std::string& bytes, std::size_t index) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k)
    value = value << 8 | static_cast<unsigned char>(bytes[index * 4 + k]);
  return value;
}
inline int shiftOf(std::uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
  return shift;
}
}  // namespace xwd

// The pixels on the screen of `display`, row by row; empty when they cannot be read (no xwd,
// or a form other than 24 or 32 bits a pixel).
inline std::vector<std::array<int, 3>> screenPixels(const std::string& display) {
  std::vector<std::array<int, 3>> pixels;
  const std::string bytes = commandOutput("xwd -root -silent -display " + display + " 2>/dev/null");
  constexpr std::size_t headerWords = 25;
  if (bytes.size() < headerWords * 4) return pixels;
  const std::uint32_t headerSize = xwd::word(bytes, 0);
  const std::uint32_t height = xwd::word(bytes, 5);
  const std::uint32_t width = xwd::word(bytes, 4);
  const bool leastFirst = xwd::word(bytes, 7) == 0;
  const std::uint32_t bitsPerPixel = xwd::word(bytes, 11);
  const std::uint32_t bytesPerLine = xwd::word(bytes, 12);
  const std::array<std::uint32_t, 3> masks = {xwd::word(bytes, 14), xwd::word(bytes, 15),
                                              xwd::word(bytes, 16)};
  const std::uint32_t colourMapEntries = xwd::word(bytes, 19);
  const std::size_t start = headerSize + std::size_t(colourMapEntries) * 12;
  const std::size_t pixelBytes = bitsPerPixel / 8;
  if ((pixelBytes != 4 && pixelBytes != 3) ||
      bytes.size() < start + std::size_t(bytesPerLine) * height)
    return pixels;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = start + std::size_t(y) * bytesPerLine + std::size_t(x) * pixelBytes;
      std::uint32_t value = 0;
      for (std::size_t k = 0; k < pixelBytes; ++k) {
        const std::uint32_t byte = static_cast<unsigned char>(bytes[at + k]);
        value |= leastFirst ? byte << (8 * k) : byte << (8 * (pixelBytes - 1 - k));
      }
      std::array<int, 3> rgb{};
      for (std::size_t k = 0; k < 3; ++k)
        rgb[k] = static_cast<int>((value & masks[k]) >> xwd::shiftOf(masks[k]));
      pixels.push_back(rgb);
    }
  }
  return pixels;
}

// The distinct RGB colours on the screen of `display`; empty when it cannot be read.
inline std::set<std::array<int, 3>> screenColours(const std::string& display) {
  const std::vector<std::array<int, 3>> pixels = screenPixels(display);
  return {pixels.begin(), pixels.end()};
}

}  // namespace tavo::testing
