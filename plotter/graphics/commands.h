#pragma once
// The drawing-command language of the plot: short strings of commands, blanks between them
// ignored, letters in either case.
//
//   c n     set the drawing colour (0 to 15)
//   b       the next move goes without drawing
//   m x,y   move to the absolute pixel (x, y), drawing a line from the current point
//   d n     draw n pixels down from the current point (up when n is negative)
//   r n     draw n pixels right from the current point (left when n is negative)
//
// A line includes both its end points and the current point moves to its end, whether or not
// the clip rectangle lets it show. Numbers carry an optional sign. Anything else is Failure 5.

#include <cstdint>
#include <string_view>

namespace tavo {

class Framebuffer;

// What persists from one command string to the next. A fresh screen starts in the centre.
struct Pen {
  int colour = 15;
  std::int64_t x = 320;
  std::int64_t y = 175;
};

void drawCommands(Framebuffer& frame, Pen& pen, std::string_view commands);

}  // namespace tavo
