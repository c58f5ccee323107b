#pragma once
// The plot inside the terminal that runs tavostat: drawn as for the window, then shown as a
// picture (see graphics/terminalpicture.h) on the terminal's alternate screen until a key is
// pressed. The terminal is given back as it was: its modes, its screen, its cursor.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plotter/graphics/terminalpicture.h"
#include "plotter/options.h"
#include "plotter/plot.h"

namespace tavo {

class Font;
class Framebuffer;

// Whether standard input and output are both a terminal.
bool terminalAtHand();

// F1 as terminals send it (xterm and tmux, rxvt, the Linux console), among typed bytes.
bool holdsF1(std::string_view typed);

// Draws the plot and shows it; F1 while drawing ends at once, any key once it shows. A
// termination signal ends it as Interrupted; reading and number failures travel as Failure.
PlotEnd plotInTerminal(const Font& font, const std::string& logPath, const LogExtent& extent,
                       HorizontalAxis axis, std::optional<TerminalGraphics> graphics);
// The same for any picture that `draw` draws, with its texts (none: the framebuffer's own).
PlotEnd showInTerminal(const std::function<PlotEnd(Framebuffer&, const PlotDisplay&)>& draw,
                       std::optional<TerminalGraphics> graphics, const PictureTexts& texts = {});

}  // namespace tavo
