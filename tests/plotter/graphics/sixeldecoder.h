#pragma once
// What a terminal makes of a sixel stream, as the tests read it back: the size its raster
// attributes give, its colour registers in percent, and the register of every pixel. Written
// after the format's description, independent of the program's encoder: repeats, '$' and '-'
// anywhere, registers defined between pixels.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavo::testing {

struct SixelPicture {
  bool found = false;  // a whole stream: ESC P ... q ... ESC backslash
  int width = 0;       // from the raster attributes
  int height = 0;
  std::map<int, std::array<int, 3>> registers;  // RGB in percent
  std::vector<int> pixels;                      // register numbers, -1 where nothing was painted

  int at(int x, int y) const {
    return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
};

namespace sixels {
inline std::vector<int> numbersAt(std::string_view text, std::size_t& at) {
  std::vector<int> numbers{0};
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
    } else {
      break;
    }
  }
  return numbers;
}
}  // namespace sixels

// The first sixel stream in `bytes` (all a terminal was sent, say).
// NOLINTNEXTLINE(readability-function-cognitive-complexity): one pass over the stream.
inline SixelPicture decodeSixel(std::string_view bytes) {
  SixelPicture picture;
  const std::size_t start = bytes.find("\x1bP");
  if (start == std::string_view::npos) return picture;
  const std::size_t end = bytes.find("\x1b\\", start);
  const std::size_t q = bytes.find('q', start);
  if (end == std::string_view::npos || q == std::string_view::npos || q > end) return picture;
  const std::string_view body = bytes.substr(q + 1, end - q - 1);
  int x = 0;
  int band = 0;
  int colour = 0;
  for (std::size_t at = 0; at < body.size();) {
    const char c = body[at];
    if (c == '"') {
      const std::vector<int> numbers = sixels::numbersAt(body, ++at);
      if (numbers.size() == 4) {
        picture.width = numbers[2];
        picture.height = numbers[3];
        picture.pixels.assign(std::size_t(picture.width) * std::size_t(picture.height), -1);
      }
    } else if (c == '#') {
      const std::vector<int> numbers = sixels::numbersAt(body, ++at);
      colour = numbers[0];
      if (numbers.size() == 5 && numbers[1] == 2)
        picture.registers[colour] = {numbers[2], numbers[3], numbers[4]};
    } else if (c == '$') {
      x = 0, ++at;
    } else if (c == '-') {
      x = 0, ++band, ++at;
    } else if (c == '!' || (c >= '?' && c <= '~')) {
      int count = 1;
      if (c == '!') count = sixels::numbersAt(body, ++at)[0];
      const int bits = body[at] - '?';
      ++at;
      for (int k = 0; k < count; ++k, ++x) {
        for (int row = 0; row < 6; ++row) {
          const int y = band * 6 + row;
          if ((bits >> row & 1) != 0 && x < picture.width && y < picture.height)
            picture.pixels[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)] = colour;
        }
      }
    } else {
      ++at;
    }
  }
  picture.found = true;
  return picture;
}

}  // namespace tavo::testing
