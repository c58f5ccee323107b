#pragma once
// The 640 x 350 graphics screen as a plain value: one colour number (0 to 15) per pixel, a clip
// rectangle for lines and boxes, and text in the 80 x 25 grid of 8 x 14 cells. The window and
// the PNG writer only present it; tests read its pixels.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tavo {

class Font;

inline constexpr int frameWidth = 640;
inline constexpr int frameHeight = 350;
inline constexpr int cellWidth = 8;
inline constexpr int cellHeight = 14;
inline constexpr int textRows = 25;
inline constexpr int textColumns = 80;

// A cell of the text grid as text last left it, for a presentation that shows text in a font
// of its own (a terminal). A line or box drawn over the cell since unmarks it.
struct TextCell {
  std::uint8_t character = 0;  // code page 865
  std::uint8_t foreground = 0;
  std::uint8_t background = 0;
  bool written = false;
};

// Both corners are included.
struct ClipRectangle {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = frameWidth - 1;
  std::int64_t bottom = frameHeight - 1;
};

class Framebuffer {
 public:
  // Every pixel 0; lines and boxes clipped to the whole screen.
  Framebuffer();

  int pixel(int x, int y) const;
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  // Coordinates may lie anywhere: whatever falls outside the clip rectangle is not drawn.
  void setClip(const ClipRectangle& clip);
  const ClipRectangle& clip() const { return clip_; }

  // A line including both end points.
  void drawLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int colour);
  // A filled box between two corners, both included.
  void fillBox(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int colour);

  // Text of code page 865 bytes at a cell of the 80 x 25 grid (row and column from 1), each
  // cell painted whole in the two colours; text is never clipped, and what runs past column 80
  // is cut off. A place off the grid is Failure 5.
  void drawText(int row, int column, std::string_view text, int foreground, int background,
                const Font& font);

  // Row and column from 1.
  const TextCell& textCell(int row, int column) const;

  // Every pixel back to 0, no text.
  void clear();

 private:
  void plot(std::int64_t x, std::int64_t y, int colour);
  void drawGlyph(int left, int top, std::uint8_t character, int foreground, int background,
                 const Font& font);

  std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(frameWidth * frameHeight, 0);
  ClipRectangle clip_{};
  std::vector<TextCell> texts_ = std::vector<TextCell>(textRows * textColumns);
};

}  // namespace tavo
