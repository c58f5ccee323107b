#pragma once
// The finished picture as text for a terminal: sixel graphics (graphics/sixel.h), or through
// libchafa kitty or iTerm2 graphics, or Unicode block and braille symbols in 16 or 256 colours
// with the plot's texts written over them as text. The only part of the program that knows
// chafa.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotter/options.h"
#include "plotter/plottexts.h"

namespace tavo {

class Font;
class Framebuffer;

struct PictureForm {
  TerminalGraphics graphics = TerminalGraphics::symbols;
  int colours = 16;  // for symbols: 16 or 256
  bool operator==(const PictureForm&) const = default;
};

// What the terminal that `environment` describes (TERM, TERM_PROGRAM, TMUX, ...: "NAME=value"
// texts) is known to show best, after chafa's terminal database; no query is sent to the
// terminal. Inside tmux or screen, whose panes do not pass pictures on, symbols. `asked`, when
// given, decides the graphics; the colours still come from the terminal.
PictureForm pictureFormFor(const std::vector<std::string>& environment,
                           std::optional<TerminalGraphics> asked);

// The picture at another size, one colour number a pixel, row by row: where it is made smaller,
// each pixel takes the colour most of its pixels have, black only where they are all black.
std::vector<std::uint8_t> pictureAtSize(const Framebuffer& frame, int width, int height);

struct TerminalSize {
  int columns = 80;
  int rows = 24;
  int widthPixels = 0;  // 0 when the terminal does not say
  int heightPixels = 0;
  // The largest sixel picture the terminal takes, as it said when asked; 0 when it did not.
  int sixelWidthLimit = 0;
  int sixelHeightLimit = 0;
};

// The plot's texts, and the font to write them in at its own size where the picture is smaller
// than the framebuffer, whose texts would shrink into pixels no one can read. Without a font,
// a picture carries the framebuffer's own texts at its size; symbols always write the texts
// as text.
struct PictureTexts {
  std::vector<PlotText> texts;
  const Font* font = nullptr;
};

// The escape text that draws `frame` from the top left of the screen on, in the 4:3 shape of
// the monitor it was made for, as large as fits in `size` above its last row. Sixels carry the
// framebuffer's own pixels and colours, at most as large as the terminal said it takes, and at
// most 640 x 480 when it did not say; symbols are followed by the plot's texts, each where it
// stands in the picture, in its colours. Where a text does not fit, a shorter form of it is
// written, or none; a word is never cut. The other control sequences are those of the terminal
// `environment` describes, with chafa's defaults for what it lacks.
std::string pictureText(const Framebuffer& frame, const PictureForm& form, const TerminalSize& size,
                        const std::vector<std::string>& environment,
                        const PictureTexts& texts = {});

}  // namespace tavo
