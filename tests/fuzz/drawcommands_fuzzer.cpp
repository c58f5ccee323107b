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

namespace {

// Every pixel outside the clip rectangle still 0. Left out of the coverage, which would
// otherwise trace each of the screen's pixels on every run and take most of the time.
__attribute__((no_sanitize("coverage"))) bool blankOutside(const tavo::Framebuffer& frame,
                                                           const tavo::ClipRectangle& clip) {
  const std::uint8_t* row = frame.pixels().data();
  bool blank = true;
  for (int y = 0; y < tavo::frameHeight; ++y, row += tavo::frameWidth) {
    const bool rowInside = y >= clip.top && y <= clip.bottom;
    for (int x = 0; x < tavo::frameWidth; ++x) {
      const bool inside = rowInside && x >= clip.left && x <= clip.right;
      blank = blank && (inside || row[x] == 0);
    }
  }
  return blank;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavo::fuzzing::check;
  if (size < 8) return 0;
  auto coordinate = [&](int k, int range) {
    return static_cast<std::int64_t>((data[2 * k] | data[2 * k + 1] << 8) % (range + 40)) - 20;
  };
  tavo::Framebuffer frame;
  frame.setClip({coordinate(0, tavo::frameWidth), coordinate(1, tavo::frameHeight),
                 coordinate(2, tavo::frameWidth), coordinate(3, tavo::frameHeight)});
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
  check(blankOutside(frame, frame.clip()), "nothing is drawn outside the clip rectangle");
  return 0;
}
