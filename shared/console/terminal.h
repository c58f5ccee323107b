#pragma once
// The terminal session: the one owner of the real terminal. It mirrors a TextScreen onto the
// terminal through ncursesw and fills a Keyboard from it. Creating it enters the full screen;
// destroying it (on every way out) gives the terminal back as it was.

#include <memory>
#include <string>

#include "shared/console/keyboard.h"
#include "shared/console/textscreen.h"
#include "shared/signals.h"

namespace tavo {

class TerminalSession {
 public:
  // Attaches itself as keyboard.pump. Throws std::runtime_error when there is no terminal.
  TerminalSession(TextScreen& screen, Keyboard& keyboard);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Presents the whole screen now, whatever the frame rate. (While cycles run, the pump presents
  // at most about 60 frames a second, each sending a bounded share of the changed cells; the
  // frame before the program waits for input is always whole.)
  void present();

  // A message that must stay visible after the program ends (an error report): written to the
  // normal screen once the terminal is given back.
  void keepAfterExit(std::string cp865Text);

  // Bytes written to the terminal so far (benchmarks compare frames with a full repaint).
  std::uint64_t bytesWritten() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tavo
