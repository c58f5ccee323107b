/*
 * Runs a string of drawing commands against a frame buffer, moving a pen that outlives the call. A
 * reader takes letters and numbers off the string in turn, and the loop makes of each move an end
 * point, a line unless the move is blank, and a new place for the pen. Commands take effect as
 * they are read, so a failure part way leaves the earlier lines and pen changes standing.
 */
#include "plotter/graphics/commands.h"

#include <algorithm>

#include "plotter/graphics/framebuffer.h"
#include "shared/failures.h"

namespace tavo {

namespace {

// Coordinates far beyond any screen saturate here instead of overflowing; small enough that the
// sum of two of them still fits.
constexpr std::int64_t largestCoordinate = std::int64_t{1} << 61;

class CommandReader {
 public:
  explicit CommandReader(std::string_view commands) : commands_(commands) {}

  bool atEnd() {
    skipBlanks();
    return at_ >= commands_.size();
  }

  // Does not check for the end itself: atEnd must have returned false just before.
  char nextLetter() {
    skipBlanks();
    const char letter = commands_[at_++];
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  }

  void expect(char character) {
    skipBlanks();
    if (at_ >= commands_.size() || commands_[at_] != character) fail();
    ++at_;
  }

  // Blanks may stand after the sign and between digits, so "- 1 2" reads as -12. A sign without a
  // digit fails.
  std::int64_t number() {
    skipBlanks();
    bool negative = false;
    if (at_ < commands_.size() && (commands_[at_] == '-' || commands_[at_] == '+')) {
      negative = commands_[at_] == '-';
      ++at_;
    }
    std::int64_t magnitude = 0;
    bool anyDigit = false;
    for (skipBlanks(); at_ < commands_.size() && isDigit(commands_[at_]); skipBlanks()) {
      const int digit = commands_[at_++] - '0';
      // Saturated before the multiplication could overflow on a long run of digits.
      magnitude =
          magnitude > (largestCoordinate - digit) / 10 ? largestCoordinate : magnitude * 10 + digit;
      anyDigit = true;
    }
    if (!anyDigit) fail();
    return negative ? -magnitude : magnitude;
  }

  [[noreturn]] static void fail() { throw Failure(failure::illegalFunctionCall); }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  void skipBlanks() {
    while (at_ < commands_.size() && commands_[at_] == ' ') ++at_;
  }

  std::string_view commands_;
  std::size_t at_ = 0;
};

// With both arguments within 2^61 of zero, the plain sum is within 2^62 and fits before it is
// clamped.
std::int64_t saturatedSum(std::int64_t a, std::int64_t b) {
  return std::clamp(a + b, -largestCoordinate, largestCoordinate);
}

enum class Stroke { draw, blank };

void moveTo(Framebuffer& frame, Pen& pen, std::int64_t x, std::int64_t y, Stroke stroke) {
  if (stroke == Stroke::draw) frame.drawLine(pen.x, pen.y, x, y, pen.colour);
  pen.x = x;
  pen.y = y;
}

}  // namespace

void drawCommands(Framebuffer& frame, Pen& pen, std::string_view commands) {
  CommandReader reader(commands);
  Stroke stroke = Stroke::draw;
  while (!reader.atEnd()) {
    switch (reader.nextLetter()) {
      case 'c': {
        const std::int64_t colour = reader.number();
        if (colour < 0 || colour > 15) CommandReader::fail();
        pen.colour = static_cast<int>(colour);
        continue;  // a colour between "b" and its move keeps the move blank
      }
      case 'b': stroke = Stroke::blank; continue;
      case 'm': {
        // Both numbers are read before the pen moves, so a broken pair leaves it where it was.
        const std::int64_t x = reader.number();
        reader.expect(',');
        const std::int64_t y = reader.number();
        moveTo(frame, pen, x, y, stroke);
        break;
      }
      case 'd': moveTo(frame, pen, pen.x, saturatedSum(pen.y, reader.number()), stroke); break;
      case 'r': moveTo(frame, pen, saturatedSum(pen.x, reader.number()), pen.y, stroke); break;
      default: CommandReader::fail();
    }
    // Reached only after a move, so "b" holds for one: "b m 10,10 r 5" goes to (10, 10) unseen,
    // then draws to (15, 10).
    stroke = Stroke::draw;
  }
}

}  // namespace tavo
