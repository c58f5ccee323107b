#pragma once
// The terminal session: the one owner of the real terminal. It mirrors a TextScreen onto the
// terminal through ncursesw and fills a Keyboard from it. Creating it enters the full screen;
// destroying it (on every way out) gives the terminal back as it was.
//
// One writer thread alone talks to ncurses: it sends the frames and reads the keys. The
// program's thread hands it pictures of the screen and takes the keys it decoded, and so never
// waits for a slow terminal while cycles run: a picture offered while the writer still sends
// the last one is skipped, and the next offer is the newest.

#include <memory>
#include <string>

#include "shared/console/keyboard.h"
#include "shared/console/textscreen.h"
#include "shared/signals.h"

namespace tavo {

class TerminalSession {
 public:
  // Attaches itself as the keyboard's pumps and the screen's frame pump. Throws
  // std::runtime_error, saying what failed, when there is no terminal or it cannot be used.
  TerminalSession(TextScreen& screen, Keyboard& keyboard);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Presents the whole screen now, whatever the frame rate, and returns once it has left for
  // the terminal (or a termination signal arrived meanwhile).
  void present();

  // A message that must stay visible after the program ends (an error report): written to the
  // normal screen once the terminal is given back.
  void keepAfterExit(std::string cp865Text);

  // Counts the bytes the frames write from now on (benchmarks and tests; it reads a /proc
  // file per frame, so programs leave it off).
  void countBytesWritten();
  // Bytes written to the terminal while counting.
  std::uint64_t bytesWritten() const;
  // Frames sent to the terminal so far, and the cells they sent: the cells that differed from
  // what the terminal showed, or every cell of a repaint.
  std::uint64_t framesSent() const;
  std::uint64_t cellsSent() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tavo
