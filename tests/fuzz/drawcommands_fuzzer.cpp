// The drawing-command interpreter on any command strings. The input's first eight bytes set a
// clip rectangle; the rest, split at line ends, are command strings drawn one after the other
// with one pen, as the plot draws them. A bad command is Failure 5 and nothing else; no line,
// however long or far away, draws outside the clip rectangle or makes the run slow.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "plotter/graphics/commands.h"
#include "plotter/graphics/framebuffer.h"
#include "shared/failures.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavo::fuzzing::check;
  if (size < 8) return 0;
  auto coordinate = [&](int k, int range) {
    return static_cast<std::int64_t>((data[2 * k] | data[2 * k + 1] << 8) % (range + 40)) - 20;
  };
  tavo::Framebuffer frame;
  frame.setClip({coordinate(0, tavo::frameWidth), coordinate(1, tavo::frameHeight),
                 coordinate(2, tavo::frameWidth), coordinate(3, tavo::frameHeight)});
  const tavo::ClipRectangle clip = frame.clip();
  tavo::Pen pen;
  std::string_view commands(reinterpret_cast<const char*>(data + 8), size - 8);
  while (!commands.empty()) {
    const std::size_t end = std::min(commands.find('\n'), commands.size());
    try {
      tavo::drawCommands(frame, pen, commands.substr(0, end));
    } catch (const tavo::Failure& failure) {
      check(failure.code() == tavo::failure::illegalFunctionCall, "a bad command is Failure 5");
    }
    check(pen.colour >= 0 && pen.colour <= 15, "the pen keeps a colour of the sixteen");
    commands.remove_prefix(std::min(end + 1, commands.size()));
  }
  for (int y = 0; y < tavo::frameHeight; ++y) {
    for (int x = 0; x < tavo::frameWidth; ++x) {
      const bool inside = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
      if (!inside) check(frame.pixel(x, y) == 0, "nothing is drawn outside the clip rectangle");
    }
  }
  return 0;
}
