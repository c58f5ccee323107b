#pragma once
// The line-mode console: plain standard input and output, converted from and to the terminal's
// encoding, for the dialogues that run line after line and let the screen scroll. Works the
// same when input is piped.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tavo {

class LineConsole {
 public:
  LineConsole(std::istream& input, std::ostream& output);

  // Writes code page 865 text, converted to the terminal's encoding.
  void write(std::string_view text);
  void lineEnd();
  // Reads one line, without its line end (a CR before the LF is dropped too), in the terminal's
  // own encoding, as file names are passed on. End of input is Failure 62. A line ends after
  // lineReadLimit bytes at the latest, so that an input without line ends is never held in
  // memory whole; what follows is the next line. A termination signal during the wait throws
  // Interrupted.
  std::string readLine();
  static constexpr std::size_t lineReadLimit = std::size_t{1} << 20;

 private:
  std::istream& input_;
  std::ostream& output_;
};

}  // namespace tavo
