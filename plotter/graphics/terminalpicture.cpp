#include "plotter/graphics/terminalpicture.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "plotter/graphics/font.h"
#include "plotter/graphics/framebuffer.h"
#include "plotter/graphics/sixel.h"
#include "shared/codepage.h"
#include "shared/console/terminalcolour.h"
#include "shared/palette.h"

namespace tavo {

namespace {

// The shape of the monitor the 640 x 350 screen filled.
constexpr int shapeWidth = 640;
constexpr int shapeHeight = 480;
// A cell's size when the terminal does not tell its pixels: a common one, twice as high as wide.
constexpr int usualCellWidth = 10;
constexpr int usualCellHeight = 20;

struct TermInfoRelease {
  void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
};
using TermInfo = std::unique_ptr<ChafaTermInfo, TermInfoRelease>;

TermInfo detectedTerminal(const std::vector<std::string>& environment) {
  std::vector<gchar*> variables;
  for (const std::string& variable : environment)
    variables.push_back(const_cast<gchar*>(variable.c_str()));
  variables.push_back(nullptr);
  return TermInfo(chafa_term_db_detect(chafa_term_db_get_default(), variables.data()));
}

std::string_view valueOf(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& variable : environment) {
    const std::string_view text = variable;
    if (text.size() > name.size() && text.substr(0, name.size()) == name &&
        text[name.size()] == '=') {
      return text.substr(name.size() + 1);
    }
  }
  return {};
}

bool insideMultiplexer(const std::vector<std::string>& environment) {
  const std::string_view term = valueOf(environment, "TERM");
  return !valueOf(environment, "TMUX").empty() || !valueOf(environment, "STY").empty() ||
         term.starts_with("screen") || term.starts_with("tmux");
}

ChafaPixelMode pixelModeOf(TerminalGraphics graphics) {
  switch (graphics) {
    case TerminalGraphics::kitty: return CHAFA_PIXEL_MODE_KITTY;
    case TerminalGraphics::iterm2: return CHAFA_PIXEL_MODE_ITERM2;
    case TerminalGraphics::sixel:  // written by the program itself
    case TerminalGraphics::symbols: break;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

// Chafa's symbols cover 8 x 8 pixels of a cell.
constexpr int symbolPixels = 8;

}  // namespace

std::vector<std::uint8_t> pictureAtSize(const Framebuffer& frame, int width, int height) {
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const int top = y * frameHeight / height;
    const int bottom = std::max(top + 1, (y + 1) * frameHeight / height);
    for (int x = 0; x < width; ++x) {
      const int left = x * frameWidth / width;
      const int right = std::max(left + 1, (x + 1) * frameWidth / width);
      // The colour that most of the pixels have, black only where nothing else is: a line one
      // pixel wide still shows in its own colour when the picture is made smaller.
      std::array<int, paletteSize> counts{};
      for (int sourceY = top; sourceY < bottom; ++sourceY) {
        for (int sourceX = left; sourceX < right; ++sourceX)
          ++counts[std::size_t(frame.pixel(sourceX, sourceY) & 15)];
      }
      int chosen = 0;
      int most = 0;
      for (int colour = 1; colour < paletteSize; ++colour) {
        if (counts[std::size_t(colour)] > most) {
          most = counts[std::size_t(colour)];
          chosen = colour;
        }
      }
      picture[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
              static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(chosen);
    }
  }
  return picture;
}

namespace {

std::vector<std::uint8_t> rgbaOf(const std::vector<std::uint8_t>& colours) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(colours.size() * 4);
  for (const std::uint8_t colour : colours) {
    const Rgb& rgb = palette[colour & 15];
    rgba.insert(rgba.end(), {rgb.red, rgb.green, rgb.blue, 255});
  }
  return rgba;
}

}  // namespace

PictureForm pictureFormFor(const std::vector<std::string>& environment,
                           std::optional<TerminalGraphics> asked) {
  const TermInfo info = detectedTerminal(environment);
  PictureForm form;
  form.colours = chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_SET_COLOR_FGBG_256) ? 256 : 16;
  if (asked) {
    form.graphics = *asked;
  } else if (insideMultiplexer(environment)) {
    form.graphics = TerminalGraphics::symbols;
  } else if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    form.graphics = TerminalGraphics::kitty;
  } else if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
    form.graphics = TerminalGraphics::iterm2;
  } else if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
    form.graphics = TerminalGraphics::sixel;
  }
  return form;
}

namespace {

struct CellSize {
  int width = usualCellWidth;
  int height = usualCellHeight;
};

CellSize cellSizeOf(const TerminalSize& size) {
  if (size.widthPixels <= 0 || size.heightPixels <= 0 || size.columns <= 0 || size.rows <= 0)
    return {};
  return {std::max(1, size.widthPixels / size.columns), std::max(1, size.heightPixels / size.rows)};
}

// The last row stays free, so that nothing scrolls and a word can be said there.
int pictureRows(const TerminalSize& size) { return std::max(1, size.rows - 1); }

// The frame without its text: symbols cannot spell, so the text is written over the picture
// as text instead, in the terminal's font.
Framebuffer withoutText(const Framebuffer& frame) {
  Framebuffer blank = frame;
  blank.setClip(ClipRectangle{});
  for (int row = 1; row <= textRows; ++row) {
    for (int column = 1; column <= textColumns; ++column) {
      const TextCell& cell = frame.textCell(row, column);
      if (!cell.written) continue;
      blank.fillBox((column - 1) * cellWidth, (row - 1) * cellHeight, column * cellWidth - 1,
                    row * cellHeight - 1, cell.background);
    }
  }
  return blank;
}

// A character of the font, in `colour` on black, with its cell's top left at (left, top) of a
// picture `width` pixels wide.
void drawGlyphAt(std::vector<std::uint8_t>& picture, int width, int left, int top, const Font& font,
                 std::uint8_t character, int colour) {
  const std::uint8_t* glyph = font.glyphOfCp865(character);
  for (int y = 0; y < cellHeight; ++y) {
    for (int x = 0; x < cellWidth; ++x) {
      const bool set = x < font.width() && y < font.height() && font.isSet(glyph, x, y);
      picture[static_cast<std::size_t>(top + y) * static_cast<std::size_t>(width) +
              static_cast<std::size_t>(left + x)] =
          static_cast<std::uint8_t>(set ? colour & 15 : 0);
    }
  }
}

// The places that the texts written so far take, each a box of rows and columns (of pixels or
// of cells), both ends excluded at the end: a text that would stand on one of them is left out.
class TakenPlaces {
 public:
  bool free(int top, int bottom, int left, int right) const {
    for (const Place& place : taken_) {
      if (top < place.bottom && place.top < bottom && left < place.right && place.left < right)
        return false;
    }
    return true;
  }
  void take(int top, int bottom, int left, int right) {
    taken_.push_back({top, bottom, left, right});
  }

 private:
  struct Place {
    int top, bottom, left, right;
  };
  std::vector<Place> taken_;
};

// Where the picture is smaller than the framebuffer, the texts in the font's own size over
// the picture made without them; a text that does not fit in any form, or would stand on an
// earlier one, is left out. Larger, the framebuffer's texts grow with the picture.
std::vector<std::uint8_t> pictureWithTexts(const Framebuffer& frame, int width, int height,
                                           const PictureTexts& texts) {
  if (texts.font == nullptr || (width >= frameWidth && height >= frameHeight))
    return pictureAtSize(frame, width, height);
  std::vector<std::uint8_t> picture = pictureAtSize(withoutText(frame), width, height);
  const Font& font = *texts.font;
  TakenPlaces taken;
  for (const PlotText& text : texts.texts) {
    const int top =
        std::min((text.row - 1) * cellHeight * height / frameHeight, height - cellHeight);
    const int left = (text.column - 1) * cellWidth * width / frameWidth;
    const TextForm* form = formThatFits(text, (width - left) / cellWidth);
    if (form == nullptr) continue;
    const int right = std::min(width, left + formLength(*form) * cellWidth);
    if (!taken.free(top, top + cellHeight, left, right)) continue;
    taken.take(top, top + cellHeight, left, right);
    int x = left;
    for (const TextPiece& piece : *form) {
      for (const char character : piece.text) {
        if (x + cellWidth > width) break;
        drawGlyphAt(picture, width, x, top, font, static_cast<std::uint8_t>(character),
                    piece.colour);
        x += cellWidth;
      }
    }
  }
  return picture;
}

// Sixels are pixels of the terminal: the picture in the monitor's shape, filling the screen
// above its last row, but never larger than the terminal takes: terminals refuse pictures
// beyond a size of their own (xterm as a VT340 shows nothing at all). A terminal that said
// its size gets as much as that; one that did not, at most 640 x 480, a column of the
// framebuffer a column of the terminal's pixels, which they all take.
std::string sixelPicture(const Framebuffer& frame, const TerminalSize& size,
                         const PictureTexts& texts) {
  const CellSize cell = cellSizeOf(size);
  const bool told = size.sixelWidthLimit > 0 && size.sixelHeightLimit > 0;
  const int widthLimit = told ? size.sixelWidthLimit : frameWidth;
  const int heightLimit = told ? size.sixelHeightLimit : shapeHeight;
  const int availableWidth = std::min(widthLimit, std::max(1, size.columns) * cell.width);
  const int availableHeight = std::min(heightLimit, pictureRows(size) * cell.height);
  const int width =
      std::max(1, std::min(availableWidth, availableHeight * shapeWidth / shapeHeight));
  const int height = std::max(1, width * shapeHeight / shapeWidth);
  return sixelText(pictureWithTexts(frame, width, height, texts), width, height);
}

// The SGR sequence of a text cell's two colours, as the terminal mirror shows them.
std::string sgrOf(const TextCell& cell, int availableColours) {
  std::string sgr = "\x1b[0";
  for (const ColourLayer layer : {ColourLayer::foreground, ColourLayer::background}) {
    const int pc = layer == ColourLayer::foreground ? cell.foreground : cell.background;
    const TerminalColour colour = terminalColourOf(pc, layer, availableColours);
    const int base = layer == ColourLayer::foreground ? 30 : 40;
    if (colour.number < 0) continue;
    if (colour.number >= paletteSize) {
      sgr += ";" + std::to_string(base + 8) + ";5;" + std::to_string(colour.number);
    } else {
      sgr += ";" + std::to_string(colour.number < 8 ? base + colour.number
                                                    : base + 60 + colour.number - 8);
    }
    if (colour.bold) sgr += ";1";
  }
  return sgr + "m";
}

// The plot's texts as text over the symbols of a picture of `width` x `height` cells from the
// top left of the screen: each on the row and from the column where it stands in the picture,
// in the longest form that reaches no further than the screen's right edge. A text that would
// stand on an earlier one is left out.
std::string textsOver(const std::vector<PlotText>& texts, int width, int height,
                      const TerminalSize& size, int availableColours) {
  std::string text;
  TakenPlaces taken;
  for (const PlotText& plotText : texts) {
    const int middle = (plotText.row - 1) * cellHeight + cellHeight / 2;
    const int screenRow = std::min(height - 1, middle * height / frameHeight) + 1;
    const int screenColumn = (plotText.column - 1) * cellWidth * width / frameWidth + 1;
    const TextForm* form = formThatFits(plotText, size.columns - screenColumn + 1);
    if (form == nullptr) continue;
    const int end = screenColumn + formLength(*form);
    if (!taken.free(screenRow, screenRow + 1, screenColumn, end)) continue;
    taken.take(screenRow, screenRow + 1, screenColumn, end);
    text += "\x1b[" + std::to_string(screenRow) + ";" + std::to_string(screenColumn) + "H";
    int at = screenColumn;
    for (const TextPiece& piece : *form) {
      text += sgrOf(TextCell{0, static_cast<std::uint8_t>(piece.colour & 15), 0, true},
                    availableColours);
      // The blanks after the last word stop at the edge, where they would wrap.
      for (const char character : piece.text) {
        if (at++ > size.columns) break;
        text += utf8FromCp865(std::string_view(&character, 1));
      }
    }
  }
  return text.empty() ? text : text + "\x1b[0m";
}

}  // namespace

std::string pictureText(const Framebuffer& frame, const PictureForm& form, const TerminalSize& size,
                        const std::vector<std::string>& environment, const PictureTexts& texts) {
  if (form.graphics == TerminalGraphics::sixel) return sixelPicture(frame, size, texts);
  TermInfo info = detectedTerminal(environment);
  // A form asked for that the terminal is not known for still needs its sequences.
  const TermInfo fallback(chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
  chafa_term_info_supplement(info.get(), fallback.get());

  const CellSize cell = cellSizeOf(size);
  gint width = std::max(1, size.columns);
  gint height = pictureRows(size);
  chafa_calc_canvas_geometry(shapeWidth, shapeHeight, &width, &height,
                             static_cast<gfloat>(cell.width) / static_cast<gfloat>(cell.height),
                             TRUE, FALSE);

  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(
      symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                            CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BRAILLE));
  // An empty cell is a blank, not the empty braille pattern.
  chafa_symbol_map_remove_by_range(symbols, 0x2800, 0x2800);
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, width, height);
  chafa_canvas_config_set_cell_geometry(config, cell.width, cell.height);
  chafa_canvas_config_set_pixel_mode(config, pixelModeOf(form.graphics));
  if (form.graphics == TerminalGraphics::symbols) {
    chafa_canvas_config_set_canvas_mode(
        config, form.colours == 256 ? CHAFA_CANVAS_MODE_INDEXED_256 : CHAFA_CANVAS_MODE_INDEXED_16);
  }
  chafa_canvas_config_set_symbol_map(config, symbols);
  // Sixteen flat colours: dithering would only add noise.
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_work_factor(config, 1.0F);

  // Made to the size chafa works at, so that it needs no scaling of its own, which would blur
  // the one-pixel lines of the plot into grey. For symbols the picture is first brought to
  // 2 x 2 dots a cell, each then filling its quarter of the cell: a line is a row of whole
  // quarters, which the half and quarter blocks show in the line's own colour. (Finer dots,
  // as braille has, leave chafa cells that only a mixed colour matches.)
  const bool symbolCells = form.graphics == TerminalGraphics::symbols;
  const int pictureWidth = width * (symbolCells ? symbolPixels : cell.width);
  const int pictureHeight = height * (symbolCells ? symbolPixels : cell.height);
  std::vector<std::uint8_t> colours;
  if (symbolCells) {
    const std::vector<std::uint8_t> dots = pictureAtSize(withoutText(frame), width * 2, height * 2);
    colours.resize(static_cast<std::size_t>(pictureWidth) *
                   static_cast<std::size_t>(pictureHeight));
    for (int y = 0; y < pictureHeight; ++y) {
      for (int x = 0; x < pictureWidth; ++x) {
        colours[static_cast<std::size_t>(y * pictureWidth + x)] = dots[static_cast<std::size_t>(
            (y / (symbolPixels / 2)) * width * 2 + x / (symbolPixels / 2))];
      }
    }
  } else {
    colours = pictureWithTexts(frame, pictureWidth, pictureHeight, texts);
  }
  ChafaCanvas* canvas = chafa_canvas_new(config);
  const std::vector<std::uint8_t> rgba = rgbaOf(colours);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), pictureWidth,
                               pictureHeight, pictureWidth * 4);
  GString* printed = chafa_canvas_print(canvas, info.get());
  std::string text(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  chafa_symbol_map_unref(symbols);
  return symbolCells ? text + textsOver(texts.texts, width, height, size, form.colours) : text;
}

}  // namespace tavo
