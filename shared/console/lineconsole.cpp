#include "shared/console/lineconsole.h"

#include <clocale>
#include <cstring>
#include <istream>
#include <ostream>

#include "shared/codepage.h"
#include "shared/failures.h"
#include "shared/signals.h"

namespace tavo {

LineConsole::LineConsole(std::istream& input, std::ostream& output)
    : input_(input), output_(output) {
  // A program that chose no locale of its own speaks the user's; one that did keeps its choice.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  if (current == nullptr || std::strcmp(current, "C") == 0) std::setlocale(LC_CTYPE, "");
}

void LineConsole::write(std::string_view text) {
  output_ << (localeCodesetIsUtf8() ? utf8FromCp865(text) : textForAsciiTerminal(text));
}

void LineConsole::lineEnd() { output_ << '\n'; }

std::string LineConsole::readLine() {
  // A prompt must be on the screen before the program waits for its answer.
  output_.flush();
  std::string line;
  std::size_t bytesRead = 0;
  std::streambuf& input = *input_.rdbuf();
  for (;;) {
    const int character = input.sbumpc();
    if (character == std::char_traits<char>::eof()) {
      // A read that a termination signal interrupted ends the program, not the input.
      throwIfTerminated();
      if (bytesRead == 0) throw Failure(failure::inputPastEnd);
      break;
    }
    if (character == '\n') break;
    line += static_cast<char>(character);
    if (++bytesRead >= lineReadLimit) break;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace tavo
