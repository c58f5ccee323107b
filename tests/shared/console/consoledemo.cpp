// A small full-screen program for the real-terminal tests of the console layer: it draws text
// with code page 865 glyphs in colours, shows each key it gets as its code, counts F1 events,
// and ends on Esc (status 0), with a failure on "f" (status 1, message kept after exit), with a
// crash on "k", or when a signal interrupts it. "n" shows how many bytes a frame that changes
// one cell sends. "b" works as cycles do, letting keys queue, until the file demo.go is there;
// then it takes every queued key and shows how many there were and the last one.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "shared/console/terminal.h"
#include "shared/failures.h"

namespace {

std::string keyText(tavo::Key key) {
  if (key.extended()) return "key 0," + std::to_string(key.scanCode);
  return "key " + std::to_string(key.character);
}

void drawStatic(tavo::TextScreen& screen) {
  screen.setColours(14, 1);
  screen.write("Gr\x9Bnn \x86 \x01\x02\x03 \xB0\xB1\xB2\xDB");
  screen.locate(2, 1);
  screen.setColours(15, 6);
  screen.write("brown");
  screen.setColours(7, 0);
}

void showLine(tavo::TextScreen& screen, int row, const std::string& text) {
  screen.locate(row, 1);
  screen.write(text + std::string(40 - text.size(), ' '));
  screen.locate(10, 5);
}

std::uint64_t oneCellFrameBytes(tavo::TextScreen& screen, tavo::TerminalSession& session) {
  session.present();
  const std::uint64_t before = session.bytesWritten();
  screen.locate(20, 40);
  screen.write('#');
  screen.locate(10, 5);
  session.present();
  return session.bytesWritten() - before;
}

void workUntilGo(tavo::TextScreen& screen, tavo::Keyboard& keyboard) {
  while (::access("demo.go", F_OK) != 0) {
    showLine(screen, 5, "queued " + std::to_string(keyboard.queuedKeys()));
    screen.frames.presentFrame();
    keyboard.poll();
    ::usleep(1000);
  }
  std::size_t taken = 0;
  std::string last = "none";
  while (const std::optional<tavo::Key> key = keyboard.takeKey()) {
    ++taken;
    last = keyText(*key);
  }
  showLine(screen, 5, "took " + std::to_string(taken) + ", last " + last);
}

int run(tavo::TextScreen& screen, tavo::Keyboard& keyboard, tavo::TerminalSession& session) {
  int f1Count = 0;
  keyboard.onF1 = [&] { showLine(screen, 4, "F1 " + std::to_string(++f1Count)); };
  drawStatic(screen);
  screen.locate(10, 5);
  screen.setCursorVisible(true);
  for (;;) {
    const tavo::Key key = keyboard.waitKey();
    if (key == tavo::Key::of(tavo::keys::escape)) return 0;
    if (key == tavo::Key::of('f')) throw tavo::Failure(tavo::failure::fileNotFound);
    if (key == tavo::Key::of('s')) keyboard.spaceRaisesF1 = true;
    if (key == tavo::Key::of('k')) std::abort();
    if (key == tavo::Key::of('b')) workUntilGo(screen, keyboard);
    if (key == tavo::Key::of('n')) {
      showLine(screen, 5, "frame bytes " + std::to_string(oneCellFrameBytes(screen, session)));
    }
    showLine(screen, 3, keyText(key));
  }
}

}  // namespace

int main() {
  std::ofstream("demo.pid") << getpid() << '\n';
  tavo::TextScreen screen;
  tavo::Keyboard keyboard;
  try {
    tavo::TerminalSession session(screen, keyboard);
    session.countBytesWritten();
    try {
      return run(screen, keyboard, session);
    } catch (const tavo::Failure& failure) {
      session.keepAfterExit("En feil oppstod. Kode: " + std::to_string(failure.code()) +
                            " (\x9B\x86)");
      return 1;
    } catch (const tavo::Interrupted& interrupted) {
      return interrupted.status;
    }
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "consoledemo: %s\n", error.what());
    return 2;
  }
}
