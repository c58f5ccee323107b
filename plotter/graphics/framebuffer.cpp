#include "plotter/graphics/framebuffer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "plotter/graphics/font.h"
#include "shared/failures.h"

namespace tavo {

namespace {

// Far outside the screen, and small enough that the line arithmetic below cannot overflow.
// Clamping keeps a horizontal or vertical line exactly what it was.
constexpr std::int64_t farAway = std::int64_t{1} << 24;

std::int64_t nearby(std::int64_t coordinate) { return std::clamp(coordinate, -farAway, farAway); }

// The pixel at step k of a line that makes `major` steps along its longer axis while moving
// `minor` along the other: the minor offset rounded half up, as Bresenham's rule does.
std::int64_t minorOffset(std::int64_t k, std::int64_t major, std::int64_t minor) {
  const std::int64_t magnitude = (2 * k * std::abs(minor) + major) / (2 * major);
  return minor < 0 ? -magnitude : magnitude;
}

}  // namespace

Framebuffer::Framebuffer() = default;

int Framebuffer::pixel(int x, int y) const {
  if (x < 0 || x >= frameWidth || y < 0 || y >= frameHeight)
    throw Failure(failure::illegalFunctionCall);
  return pixels_[static_cast<std::size_t>(y) * frameWidth + x];
}

void Framebuffer::setClip(const ClipRectangle& clip) {
  clip_.left = std::clamp<std::int64_t>(std::min(clip.left, clip.right), 0, frameWidth - 1);
  clip_.right = std::clamp<std::int64_t>(std::max(clip.left, clip.right), 0, frameWidth - 1);
  clip_.top = std::clamp<std::int64_t>(std::min(clip.top, clip.bottom), 0, frameHeight - 1);
  clip_.bottom = std::clamp<std::int64_t>(std::max(clip.top, clip.bottom), 0, frameHeight - 1);
}

void Framebuffer::plot(std::int64_t x, std::int64_t y, int colour) {
  if (x < clip_.left || x > clip_.right || y < clip_.top || y > clip_.bottom) return;
  pixels_[static_cast<std::size_t>(y) * frameWidth + static_cast<std::size_t>(x)] =
      static_cast<std::uint8_t>(colour & 0x0F);
  texts_[static_cast<std::size_t>(y / cellHeight * textColumns + x / cellWidth)].written = false;
}

void Framebuffer::drawLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                           int colour) {
  x0 = nearby(x0), y0 = nearby(y0), x1 = nearby(x1), y1 = nearby(y1);
  // Drawn from the end with the smaller major coordinate, so that a line is the same set of
  // pixels whichever way it was given. Only the steps whose major coordinate lies inside the
  // clip rectangle can show, so a line of any length costs at most a screen width of steps.
  if (std::abs(x1 - x0) >= std::abs(y1 - y0)) {
    if (x1 < x0) std::swap(x0, x1), std::swap(y0, y1);
    if (x1 == x0) return plot(x0, y0, colour);
    for (std::int64_t x = std::max(x0, clip_.left); x <= std::min(x1, clip_.right); ++x) {
      plot(x, y0 + minorOffset(x - x0, x1 - x0, y1 - y0), colour);
    }
  } else {
    if (y1 < y0) std::swap(x0, x1), std::swap(y0, y1);
    for (std::int64_t y = std::max(y0, clip_.top); y <= std::min(y1, clip_.bottom); ++y) {
      plot(x0 + minorOffset(y - y0, y1 - y0, x1 - x0), y, colour);
    }
  }
}

void Framebuffer::fillBox(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                          int colour) {
  const std::int64_t left = std::max(std::min(x0, x1), clip_.left);
  const std::int64_t right = std::min(std::max(x0, x1), clip_.right);
  const std::int64_t top = std::max(std::min(y0, y1), clip_.top);
  const std::int64_t bottom = std::min(std::max(y0, y1), clip_.bottom);
  for (std::int64_t y = top; y <= bottom; ++y) {
    for (std::int64_t x = left; x <= right; ++x) plot(x, y, colour);
  }
}

void Framebuffer::drawText(int row, int column, std::string_view text, int foreground,
                           int background, const Font& font) {
  if (row < 1 || row > 25 || column < 1 || column > 80) throw Failure(failure::illegalFunctionCall);
  for (const char character : text) {
    if (column > 80) break;
    drawGlyph((column - 1) * cellWidth, (row - 1) * cellHeight,
              static_cast<std::uint8_t>(character), foreground, background, font);
    texts_[static_cast<std::size_t>((row - 1) * textColumns + column - 1)] = {
        static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(foreground & 0x0F),
        static_cast<std::uint8_t>(background & 0x0F), true};
    ++column;
  }
}

void Framebuffer::drawGlyph(int left, int top, std::uint8_t character, int foreground,
                            int background, const Font& font) {
  const std::uint8_t* glyph = font.glyphOfCp865(character);
  for (int y = 0; y < cellHeight; ++y) {
    for (int x = 0; x < cellWidth; ++x) {
      const bool set = x < font.width() && y < font.height() && font.isSet(glyph, x, y);
      pixels_[static_cast<std::size_t>(top + y) * frameWidth + left + x] =
          static_cast<std::uint8_t>((set ? foreground : background) & 0x0F);
    }
  }
}

const TextCell& Framebuffer::textCell(int row, int column) const {
  if (row < 1 || row > textRows || column < 1 || column > textColumns)
    throw Failure(failure::illegalFunctionCall);
  return texts_[static_cast<std::size_t>((row - 1) * textColumns + column - 1)];
}

void Framebuffer::clear() {
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
  std::fill(texts_.begin(), texts_.end(), TextCell{});
}

}  // namespace tavo
