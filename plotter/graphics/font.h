#pragma once
// A bitmap console font in the PC Screen Font formats (PSF1 and PSF2), plain or gzip-compressed,
// with or without a table from Unicode characters to glyphs.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavo {

// The font Debian's console-setup-linux installs: 8 x 14 cells, the widest coverage of the
// characters of code page 865.
inline constexpr const char* defaultFontPath = "/usr/share/consolefonts/Uni2-VGA14.psf.gz";

// A font file that is missing, cut short or not a PC Screen Font. The message says which and
// what to do.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Font {
 public:
  // Glyphs are `height` rows of `bytesPerRow` bytes, the leftmost pixel in the highest bit.
  // `unicodeTable` gives the glyph of each character the font lists; without one, the glyphs
  // stand in code page order and the byte itself is the glyph number.
  Font(int width, int height, std::vector<std::uint8_t> glyphs,
       std::unordered_map<char32_t, std::uint32_t> unicodeTable);

  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerRow() const { return bytesPerRow_; }
  std::size_t glyphCount() const;

  // The rows of the glyph that shows a code page 865 byte; a character the font lacks shows
  // as the replacement glyph, a question mark, or a blank, whichever the font has first.
  const std::uint8_t* glyphOfCp865(std::uint8_t byte) const;

  // Whether pixel (x, y) of a glyph's cell is set; x from 0 (left), y from 0 (top).
  bool isSet(const std::uint8_t* glyph, int x, int y) const;

 private:
  std::optional<std::uint32_t> glyphOf(char32_t character) const;
  const std::uint8_t* rowsOf(std::uint32_t glyph) const;

  int width_ = 0;
  int height_ = 0;
  int bytesPerRow_ = 0;
  std::vector<std::uint8_t> glyphs_;
  std::unordered_map<char32_t, std::uint32_t> unicodeTable_;
  std::vector<std::uint8_t> blank_;
  // The glyph of each code page 865 byte, found once; nullopt shows the blank.
  std::array<std::optional<std::uint32_t>, 256> cp865Glyphs_{};
};

// Reads the bytes of a font file; `what` names the file in error messages.
Font parseFont(std::span<const std::uint8_t> bytes, const std::string& what);

// Reads a font file, gzip-compressed or not.
Font loadFont(const std::string& path);

}  // namespace tavo
