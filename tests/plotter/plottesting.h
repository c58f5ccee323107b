#pragma once
// Helpers of the plotter tests: statistics logs built in the exact form the simulator writes,
// a synthetic font whose glyphs tell every byte apart, and the text of a row read back from
// the pixels.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "plotter/graphics/font.h"
#include "plotter/graphics/framebuffer.h"

namespace tavo::testing {

// The eleven values of a record after its cycle number, in record order: individuals,
// mutation frequency, terrain digits 0 to 7, species.
using RecordValues = std::array<int, 11>;

struct LogRecord {
  double cycle = 0;
  RecordValues values{};
};

// One log line: sign character, digits, a blank, CR LF.
inline std::string logLine(long long value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " \r\n";
}

inline std::string logOf(const std::vector<LogRecord>& records) {
  std::string bytes;
  for (const LogRecord& record : records) {
    bytes += logLine(static_cast<long long>(record.cycle));
    for (const int value : record.values) bytes += logLine(value);
  }
  return bytes;
}

inline RecordValues allValues(int value) {
  RecordValues values;
  values.fill(value);
  return values;
}

// A record whose species curve (its eleventh value) is `value`; every other value lies above the
// plot area, where nothing shows.
inline LogRecord speciesAt(double cycle, int value, int others = 2100) {
  LogRecord record{cycle, allValues(others)};
  record.values[10] = value;
  return record;
}

// Glyph of byte b: its bits in row 1, their complement in row 2, a frame in the last row, so
// every byte has a glyph of its own and no glyph is blank. Code page order, no table.
inline Font codeFont() {
  std::vector<std::uint8_t> glyphs(256 * cellHeight, 0);
  for (int byte = 0; byte < 256; ++byte) {
    glyphs[byte * cellHeight + 1] = static_cast<std::uint8_t>(byte);
    glyphs[byte * cellHeight + 2] = static_cast<std::uint8_t>(~byte);
    glyphs[byte * cellHeight + cellHeight - 1] = 0x81;
  }
  return Font(8, cellHeight, std::move(glyphs), {});
}

// The bytes of a text row, each cell matched against the glyphs of `font` in its foreground
// and background colours; a cell that matches no glyph reads as '~'. Trailing blanks dropped.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): one pass over the cells, as read.
inline std::string rowText(const Framebuffer& frame, const Font& font, int row) {
  std::string text;
  for (int column = 1; column <= 80; ++column) {
    const int left = (column - 1) * cellWidth;
    const int top = (row - 1) * cellHeight;
    char found = '~';
    for (int byte = 0; byte < 256 && found == '~'; ++byte) {
      const std::uint8_t* glyph = font.glyphOfCp865(static_cast<std::uint8_t>(byte));
      // The pixels of a set and an unset position of the glyph give the two colours.
      int foreground = -1;
      int background = -1;
      bool matches = true;
      for (int y = 0; y < cellHeight && matches; ++y) {
        for (int x = 0; x < cellWidth && matches; ++x) {
          const int colour = frame.pixel(left + x, top + y);
          int& expected = font.isSet(glyph, x, y) ? foreground : background;
          if (expected < 0) expected = colour;
          matches = expected == colour && foreground != background;
        }
      }
      if (matches && foreground >= 0) found = static_cast<char>(byte);
    }
    text += found;
  }
  // A blank cell of the code font still shows its frame, so an unwritten cell reads as '~'.
  while (!text.empty() && (text.back() == ' ' || text.back() == '~')) text.pop_back();
  return text;
}

// The foreground colour of each written cell of a row as a hexadecimal digit: the colour of
// the frame pixel at the bottom left of the code font's glyph.
inline std::string rowColours(const Framebuffer& frame, int row, std::size_t columns) {
  std::string colours;
  for (std::size_t column = 1; column <= columns; ++column) {
    const int colour = frame.pixel(static_cast<int>(column - 1) * cellWidth, row * cellHeight - 1);
    colours += "0123456789abcdef"[colour];
  }
  return colours;
}

}  // namespace tavo::testing
