#include "plotter/graphics/sixel.h"

#include <array>

#include "shared/palette.h"

namespace tavo {

namespace {

constexpr int bandRows = 6;
// A run this long or longer is written as "!N" and the sixel once.
constexpr int shortestRepeat = 4;

void appendRun(std::string& text, char sixel, int count) {
  if (count >= shortestRepeat) {
    text += '!' + std::to_string(count) + sixel;
  } else {
    text.append(static_cast<std::size_t>(count), sixel);
  }
}

// The sixels of one colour across one band; empty when the colour is not in it. Blank sixels
// after the colour's last pixel are left out.
std::string bandOfColour(const std::vector<std::uint8_t>& colours, int width, int height, int top,
                         std::uint8_t colour) {
  std::string text;
  char run = 0;
  int count = 0;
  int blanks = 0;
  for (int x = 0; x < width; ++x) {
    int bits = 0;
    for (int row = 0; row < bandRows && top + row < height; ++row) {
      const std::size_t at = static_cast<std::size_t>(top + row) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x);
      if ((colours[at] & 15) == colour) bits |= 1 << row;
    }
    if (bits == 0) {
      ++blanks;
      continue;
    }
    const char sixel = static_cast<char>('?' + bits);
    if (blanks > 0) {
      appendRun(text, run, count);
      run = '?';
      count = blanks;
      blanks = 0;
    }
    if (sixel != run) {
      appendRun(text, run, count);
      run = sixel;
      count = 0;
    }
    ++count;
  }
  appendRun(text, run, count);
  return text;
}

}  // namespace

int sixelPercent(std::uint8_t part) { return (part * 100 + 127) / 255; }

std::string sixelText(const std::vector<std::uint8_t>& colours, int width, int height) {
  std::string text = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (int n = 0; n < paletteSize; ++n) {
    const Rgb& rgb = palette[std::size_t(n)];
    text += "#" + std::to_string(n) + ";2;" + std::to_string(sixelPercent(rgb.red)) + ";" +
            std::to_string(sixelPercent(rgb.green)) + ";" + std::to_string(sixelPercent(rgb.blue));
  }
  for (int top = 0; top < height; top += bandRows) {
    // No '-' after the last band: the cursor would go one band further, past the picture.
    if (top > 0) text += '-';
    bool first = true;
    for (int colour = 0; colour < paletteSize; ++colour) {
      const std::string band =
          bandOfColour(colours, width, height, top, static_cast<std::uint8_t>(colour));
      if (band.empty()) continue;
      text += (first ? "#" : "$#") + std::to_string(colour) + band;
      first = false;
    }
  }
  return text + "\x1b\\";
}

}  // namespace tavo
