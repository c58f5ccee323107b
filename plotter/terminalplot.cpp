#include "plotter/terminalplot.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "plotter/deviceattributes.h"
#include "plotter/graphics/framebuffer.h"
#include "plotter/graphics/terminalpicture.h"
#include "plotter/plottexts.h"
#include "shared/failures.h"
#include "shared/retry.h"
#include "shared/signals.h"

extern char** environ;

namespace tavo {

namespace {

// Drawing asks for F1 between its steps; the terminal is looked at only every so many steps,
// which keeps a plot of a million records from spending its time in system calls.
constexpr unsigned stepsBetweenLooks = 256;
// How long the terminal is given to answer whether it shows sixels. Terminals answer at once;
// one that does not answer costs no more than this.
constexpr std::chrono::milliseconds answerWait{200};
// The rest of an answer whose start came: a lone Esc typed by the user is a key after this.
constexpr int answerRestMs = 100;

volatile sig_atomic_t resized = 0;
void noteResize(int) { resized = 1; }

std::vector<std::string> environmentTexts() {
  std::vector<std::string> texts;
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable)
    texts.emplace_back(*variable);
  return texts;
}

TerminalSize terminalSize() {
  TerminalSize size;
  winsize window{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    size.columns = window.ws_col;
    size.rows = window.ws_row;
    size.widthPixels = window.ws_xpixel;
    size.heightPixels = window.ws_ypixel;
  }
  return size;
}

void writeAll(std::string_view text) {
  const std::size_t written = transferAll(
      text.size(),
      [&](std::size_t done) {
        return ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
      },
      [](int error) { throwErrno(error); });
  // Output that takes nothing and reports no error has no room left.
  if (written < text.size()) throw Failure(failure::diskFull);
}

// What the terminal said of sixels.
struct SixelAnswers {
  bool sixel = false;
  std::optional<PictureLimit> limit;
};

// The terminal in the program's hands: keys one at a time without echo (Ctrl-C still a
// signal), the alternate screen, no cursor; all of it undone when the session ends, however.
class TerminalSession {
 public:
  explicit TerminalSession(TerminalGraphics graphics) : graphics_(graphics) {
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) throwErrno(errno);
    termios keys = saved_;
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) throwErrno(errno);
    struct sigaction resize {};
    resize.sa_handler = noteResize;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = 0;  // a waiting read returns, and the picture is fitted again
    ::sigaction(SIGWINCH, &resize, &savedResize_);
    writeAll("\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J");
  }
  ~TerminalSession() {
    try {
      // Kitty keeps pictures apart from the text; they go with the screen they were put on.
      writeAll(graphics_ == TerminalGraphics::kitty ? "\x1b_Ga=d\x1b\\" : "");
      writeAll("\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l");
    } catch (const Failure&) {
      // A terminal that went away needs no restoring.
    }
    ::sigaction(SIGWINCH, &savedResize_, nullptr);
    // Keys typed meanwhile would otherwise reach the shell.
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The bytes typed so far, without waiting; empty when there are none.
  std::string typedNow() { return readTyped(0); }

  // Waits for typed bytes; empty when the wait ended for a resize.
  std::string waitForTyped() { return readTyped(-1); }

  // Asks the terminal whether it shows sixels and how large a sixel picture it takes, waiting
  // a moment for the answers. Keys typed meanwhile are kept in `typed`; an answer that comes
  // later is taken out of the keys then.
  SixelAnswers askAboutSixels(std::string& typed) {
    writeAll(std::string(sixelGeometryQuery) + std::string(deviceAttributesQuery));
    const auto deadline = std::chrono::steady_clock::now() + answerWait;
    while (!answers_.answer()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      typed += readTyped(static_cast<int>(left.count()));
    }
    SixelAnswers said;
    said.sixel = answers_.answer() && saysSixel(*answers_.answer());
    if (answers_.graphicsAnswer()) said.limit = sixelLimitOf(*answers_.graphicsAnswer());
    return said;
  }

 private:
  std::string readTyped(int timeoutMs) {
    std::string keys = answers_.keysOf(readBytes(timeoutMs));
    while (answers_.holding()) {
      const std::string rest = readBytes(answerRestMs);
      keys += rest.empty() ? answers_.release() : answers_.keysOf(rest);
    }
    return keys;
  }

  std::string readBytes(int timeoutMs) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, timeoutMs);
    throwIfTerminated();
    if (ready < 0 && errno != EINTR) throwErrno(errno);
    if (ready <= 0) return {};
    std::array<char, 64> bytes{};
    const ssize_t count = ::read(STDIN_FILENO, bytes.data(), bytes.size());
    throwIfTerminated();
    if (count < 0 && errno != EINTR && errno != EAGAIN) throwErrno(errno);
    // The terminal closed: nobody is left to press a key.
    if (count == 0) throw Interrupted{terminationStatus(SIGHUP)};
    return count > 0 ? std::string(bytes.data(), static_cast<std::size_t>(count)) : std::string();
  }

  TerminationHandlers handlers_;
  AnswerSeparator answers_;
  TerminalGraphics graphics_;
  termios saved_{};
  struct sigaction savedResize_ {};
};

// Whether the form was asked for on the command line, which is then named on the last row: a
// terminal that cannot show it leaves the screen blank, and the row says what to do instead.
enum class FormChoice { terminal, asked };

constexpr std::array<std::pair<TerminalGraphics, std::string_view>, 4> formNames = {{
    {TerminalGraphics::symbols, "symbols"},
    {TerminalGraphics::sixel, "sixel"},
    {TerminalGraphics::kitty, "kitty"},
    {TerminalGraphics::iterm2, "iterm2"},
}};

// The note in its forms, longest first: "Vist som sixel; en annen form: --graphics symbols,
// kitty eller iterm2", the other forms alone, the form shown alone.
std::vector<std::string> formNotes(TerminalGraphics shown) {
  std::string shownName;
  std::string others;
  std::vector<std::string_view> otherNames;
  for (const auto& [graphics, name] : formNames) {
    if (graphics == shown) {
      shownName = name;
    } else {
      otherNames.push_back(name);
    }
  }
  for (std::size_t k = 0; k < otherNames.size(); ++k) {
    if (k > 0) others += k + 1 == otherNames.size() ? " eller " : ", ";
    others += otherNames[k];
  }
  return {"Vist som " + shownName + "; en annen form: --graphics " + others, "--graphics " + others,
          "Vist som " + shownName};
}

// What the picture shows besides the framebuffer: the plot's texts in the font, the largest
// sixel picture the terminal takes.
struct PictureDetails {
  PictureTexts texts;
  std::optional<PictureLimit> sixelLimit;
};

void showPicture(const Framebuffer& frame, const PictureForm& form, FormChoice choice,
                 const std::vector<std::string>& environment, const PictureDetails& details) {
  TerminalSize size = terminalSize();
  if (details.sixelLimit) {
    size.sixelWidthLimit = details.sixelLimit->width;
    size.sixelHeightLimit = details.sixelLimit->height;
  }
  std::string text =
      "\x1b[0m\x1b[H\x1b[2J" + pictureText(frame, form, size, environment, details.texts);
  if (choice == FormChoice::asked) {
    // In the longest form that leaves the last column free, so that nothing scrolls.
    for (const std::string& note : formNotes(form.graphics)) {
      if (static_cast<int>(note.size()) >= size.columns) continue;
      text += "\x1b[0m\x1b[" + std::to_string(size.rows) + ";1H\x1b[2K" + note;
      break;
    }
  }
  writeAll(text);
}

}  // namespace

bool terminalAtHand() { return ::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0; }

bool holdsF1(std::string_view typed) {
  for (const std::string_view f1 : {"\x1bOP", "\x1b[11~", "\x1b[[A"}) {
    if (typed.find(f1) != std::string_view::npos) return true;
  }
  return false;
}

PlotEnd plotInTerminal(const Font& font, const std::string& logPath, const LogExtent& extent,
                       HorizontalAxis axis, std::optional<TerminalGraphics> graphics) {
  const HorizontalRange range = horizontalRange(extent, axis);
  return showInTerminal(
      [&](Framebuffer& frame, const PlotDisplay& display) {
        return drawPlot(frame, font, logPath, extent, axis, display);
      },
      graphics, {plotTexts(range.minimum, range.maximum, verticalTop(extent)), &font});
}

PlotEnd showInTerminal(const std::function<PlotEnd(Framebuffer&, const PlotDisplay&)>& draw,
                       std::optional<TerminalGraphics> graphics, const PictureTexts& texts) {
  const std::vector<std::string> environment = environmentTexts();
  PictureForm form = pictureFormFor(environment, graphics);
  TerminalSession session(form.graphics);
  // What the environment does not tell, the terminal may: whether it shows sixels, and for
  // sixels how large a picture it takes. Keys typed while it answers count as keys typed
  // while the plot is drawn.
  std::string typedMeanwhile;
  PictureDetails details;
  const bool unknown = !graphics && form.graphics == TerminalGraphics::symbols;
  if (unknown || form.graphics == TerminalGraphics::sixel) {
    const SixelAnswers said = session.askAboutSixels(typedMeanwhile);
    if (unknown && said.sixel) form.graphics = TerminalGraphics::sixel;
    details.sixelLimit = said.limit;
  }
  details.texts = texts;
  if (holdsF1(typedMeanwhile)) return PlotEnd::interrupted;
  bool keyPressed = !typedMeanwhile.empty();
  unsigned steps = 0;
  PlotDisplay display;
  display.f1Pressed = [&] {
    if (++steps % stepsBetweenLooks != 0) return false;
    const std::string typed = session.typedNow();
    keyPressed = keyPressed || !typed.empty();
    return holdsF1(typed);
  };
  Framebuffer frame;
  if (draw(frame, display) == PlotEnd::interrupted) return PlotEnd::interrupted;
  const FormChoice choice = graphics ? FormChoice::asked : FormChoice::terminal;
  showPicture(frame, form, choice, environment, details);
  // A key typed while the plot was drawn ends the wait, as it does in the window.
  while (!keyPressed) {
    resized = 0;
    keyPressed = !session.waitForTyped().empty();
    if (resized != 0) showPicture(frame, form, choice, environment, details);
  }
  return PlotEnd::finished;
}

}  // namespace tavo
