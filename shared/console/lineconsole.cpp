#include "shared/console/lineconsole.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <istream>
#include <ostream>

#include "shared/codepage.h"
#include "shared/failures.h"
#include "shared/signals.h"

namespace tavo {

namespace {

bool localeUsesUtf8() {
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// Outside UTF-8 there is no telling which letters the terminal has: ASCII passes, every other
// character is shown as a question mark rather than as a wrong letter.
std::string asciiStandIns(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x80 || byte == 0x7F) c = '?';
  }
  return out;
}

}  // namespace

LineConsole::LineConsole(std::istream& input, std::ostream& output)
    : input_(input), output_(output) {
  // A program that chose no locale of its own speaks the user's; one that did keeps its choice.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  if (current == nullptr || std::strcmp(current, "C") == 0) std::setlocale(LC_CTYPE, "");
}

void LineConsole::write(std::string_view text) {
  output_ << (localeUsesUtf8() ? utf8FromCp865(text) : asciiStandIns(text));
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
