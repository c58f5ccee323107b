#include "shared/console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/codepage.h"
#include "shared/console/framescan.h"
#include "shared/console/terminalcolour.h"

namespace tavo {

namespace {

// What the signal handlers need lives here: a handler cannot reach the session object. Only
// plain data that async-signal-safe code may read.
int crashTerminalFd = -1;
termios crashTermios{};
bool crashHasTermios = false;
char crashReset[256] = {};
std::size_t crashResetLength = 0;

constexpr std::array<int, 3> crashSignals = {SIGSEGV, SIGABRT, SIGBUS};

// The terminal must not stay in raw mode on the alternate screen after a crash; only
// async-signal-safe calls here, then the signal goes on to end the program as it would have.
void restoreOnCrash(int signal) {
  if (crashTerminalFd >= 0) {
    if (crashResetLength > 0) {
      [[maybe_unused]] const ssize_t ignored = ::write(crashTerminalFd, crashReset, crashResetLength);
    }
    if (crashHasTermios) ::tcsetattr(crashTerminalFd, TCSANOW, &crashTermios);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

constexpr auto frameInterval = std::chrono::milliseconds(16);
// While cycles run, a frame sends at most this many changed cells. A cell that stands alone
// costs about twice what it costs in a repaint (a cursor move and both colours before it), so
// a twentieth of the screen keeps a frame under a tenth of a full repaint, however fast the
// world changes. Cells beyond the budget follow in the next frames; a frame before the program
// waits for input is whole.
constexpr int changedCellsPerRunningFrame = screenRows * screenColumns / 20;
// The budget covers the map rows; the status rows below them are always sent whole.
constexpr std::size_t budgetedCells = 23 * screenColumns;

enum class Frame { whole, withinBudget };
constexpr int waitSliceMs = 100;

enum class Charset { utf8, ascii };

// The user's locale first; a terminal without a UTF-8 locale still gets UTF-8 when the system
// has C.UTF-8, and plain ASCII when it has nothing better.
Charset chooseLocale() {
  std::setlocale(LC_ALL, "");
  const auto usesUtf8 = [] { return std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0; };
  if (usesUtf8()) return Charset::utf8;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && usesUtf8()) return Charset::utf8;
  return Charset::ascii;
}

// Bytes this process has handed to write(2) so far. ncurses writes its output buffer straight
// to the terminal's descriptor, so the kernel's count, taken around each frame, is the count of
// what the frame sent.
std::uint64_t bytesWrittenByProcess() {
  std::ifstream io("/proc/self/io");
  std::string name;
  std::uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "wchar:") return value;
  }
  return 0;
}

// Extended keys that keypad() reports by curses code.
struct ExtendedKey {
  int cursesCode = 0;
  Key key;
};

const std::array<ExtendedKey, 22> extendedKeys = {{
    {KEY_UP, keys::up},         {KEY_DOWN, keys::down},         {KEY_LEFT, keys::left},
    {KEY_RIGHT, keys::right},   {KEY_HOME, keys::home},         {KEY_END, keys::end},
    {KEY_PPAGE, keys::pageUp},  {KEY_NPAGE, keys::pageDown},    {KEY_IC, keys::insert},
    {KEY_DC, keys::del},        {KEY_F(1), keys::f1},           {KEY_F(2), keys::f2},
    {KEY_F(3), Key::extendedKey(61)}, {KEY_F(4), Key::extendedKey(62)},
    {KEY_F(5), Key::extendedKey(63)}, {KEY_F(6), Key::extendedKey(64)},
    {KEY_F(7), Key::extendedKey(65)}, {KEY_F(8), Key::extendedKey(66)},
    {KEY_F(9), Key::extendedKey(67)}, {KEY_F(10), Key::extendedKey(68)},
    {KEY_F(11), Key::extendedKey(133)}, {KEY_F(12), Key::extendedKey(134)},
}};

// Sequences some terminals send without their description naming them (xterm, the Linux
// console, rxvt, tmux and screen differ); without these F1 would arrive as Esc and letters.
struct ExtraSequence {
  const char* sequence = "";
  int cursesCode = 0;
};

const std::array<ExtraSequence, 29> extraSequences = {{
    {"\033OP", KEY_F(1)},   {"\033[11~", KEY_F(1)},  {"\033[[A", KEY_F(1)},
    {"\033OQ", KEY_F(2)},   {"\033[12~", KEY_F(2)},  {"\033[[B", KEY_F(2)},
    {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},  {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},    {"\033OC", KEY_RIGHT},  {"\033OD", KEY_LEFT},
    {"\033[H", KEY_HOME},   {"\033OH", KEY_HOME},    {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},
    {"\033[F", KEY_END},    {"\033OF", KEY_END},     {"\033[4~", KEY_END},   {"\033[8~", KEY_END},
    {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},     {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    {"\033[G", KEY_B2},     {"\033[E", KEY_B2},      {"\033OE", KEY_B2},
}};

std::optional<Key> keyOfFunctionCode(int code) {
  for (const ExtendedKey& entry : extendedKeys) {
    if (entry.cursesCode == code) return entry.key;
  }
  if (code == KEY_BACKSPACE) return Key::of(keys::backspace);
  if (code == KEY_ENTER) return Key::of(keys::enter);
  return std::nullopt;
}

std::optional<Key> keyOfCharacter(wint_t character) {
  switch (character) {
    case L'\r':
    case L'\n':
      return Key::of(keys::enter);
    case 127:
    case 8:
      return Key::of(keys::backspace);
    default:
      break;
  }
  // Characters without a byte in code page 865 cannot be typed into the programs.
  if (const auto byte = cp865OfUnicode(static_cast<char32_t>(character)); byte && *byte != 0) {
    return Key::of(*byte);
  }
  return std::nullopt;
}

bool terminalShapesCursor() {
  const char* shape = ::tigetstr(const_cast<char*>("Ss"));
  return shape != nullptr && shape != reinterpret_cast<char*>(-1);
}

std::string capability(const char* name) {
  const char* value = ::tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

}  // namespace

struct TerminalSession::State {
  State(TextScreen& s, Keyboard& k) : screen(s), keyboard(k) {}

  TextScreen& screen;
  Keyboard& keyboard;
  Charset charset = Charset::utf8;
  int terminalFd = -1;
  FILE* output = nullptr;
  FILE* input = nullptr;
  SCREEN* curses = nullptr;
  termios savedTermios{};
  bool hasTermios = false;
  bool shapesCursor = false;
  std::optional<TerminationHandlers> termination;
  std::array<struct sigaction, crashSignals.size()> previousCrash{};

  ScreenCells shown{};
  FrameScan scan;
  bool repaintAll = true;
  std::uint64_t presentedChanges = ~std::uint64_t{0};
  std::uint64_t soundedBells = 0;
  std::array<short, 256> pairOfColours{};
  short nextPair = 1;
  std::chrono::steady_clock::time_point lastFrame{};
  std::uint64_t bytes = 0;
  std::vector<std::string> kept;

  void open();
  void prepareCrashRestore() const;
  void installSignals();
  void restoreSignals();
  void close();
  bool tooSmall() const { return LINES < screenRows || COLS < screenColumns; }
  void present(Frame frame);
  void drawScreen(Frame frame);
  void drawNotice();
  void drawCell(int row, int column, const ScreenCell& cell);
  short pairOf(const ScreenCell& cell, attr_t& attributes);
  void pump(Wait wait);
  bool readKeys(int timeoutMs);
  void skipSequence(wint_t introducer);
  void handle(int result, wint_t character);
  void checkSignals() const;
  void writeKept() const;
};

void TerminalSession::State::open() {
  charset = chooseLocale();
  terminalFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminalFd < 0) throw std::runtime_error("no terminal to run on");
  hasTermios = ::tcgetattr(terminalFd, &savedTermios) == 0;
  // Installed before ncurses starts, so it leaves these signals to us.
  installSignals();
  output = ::fdopen(::dup(terminalFd), "w");
  input = ::fdopen(::dup(terminalFd), "r");
  curses = output && input ? ::newterm(nullptr, output, input) : nullptr;
  if (curses == nullptr) {
    close();
    throw std::runtime_error("the terminal type is unknown (TERM)");
  }
  ::set_term(curses);
  ::cbreak();
  ::noecho();
  ::nonl();
  ::keypad(stdscr, TRUE);
  ::intrflush(stdscr, FALSE);
  if (std::getenv("ESCDELAY") == nullptr) ::set_escdelay(25);
  for (const ExtraSequence& extra : extraSequences) {
    if (::key_defined(extra.sequence) <= 0) ::define_key(extra.sequence, extra.cursesCode);
  }
  if (::has_colors()) ::start_color();
  shapesCursor = terminalShapesCursor();
  if (shapesCursor) ::putp("\033[4 q");
  prepareCrashRestore();
}

// Made ready in advance: a crash handler may not build strings or ask terminfo.
void TerminalSession::State::prepareCrashRestore() const {
  const std::string reset = capability("rmcup") + capability("cnorm") + capability("sgr0") +
                            (shapesCursor ? "\033[0 q" : "");
  crashResetLength = std::min(reset.size(), sizeof crashReset);
  std::memcpy(crashReset, reset.data(), crashResetLength);
  crashTermios = savedTermios;
  crashHasTermios = hasTermios;
  crashTerminalFd = terminalFd;
}

void TerminalSession::State::installSignals() {
  termination.emplace();
  struct sigaction crash {};
  crash.sa_handler = restoreOnCrash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND;
  for (std::size_t k = 0; k < crashSignals.size(); ++k) {
    ::sigaction(crashSignals[k], &crash, &previousCrash[k]);
  }
}

void TerminalSession::State::restoreSignals() {
  termination.reset();
  for (std::size_t k = 0; k < crashSignals.size(); ++k) {
    ::sigaction(crashSignals[k], &previousCrash[k], nullptr);
  }
}

void TerminalSession::State::close() {
  if (curses != nullptr) {
    ::endwin();
    ::delscreen(curses);
    curses = nullptr;
  }
  crashTerminalFd = -1;
  if (terminalFd >= 0) {
    if (shapesCursor) {
      [[maybe_unused]] const ssize_t ignored = ::write(terminalFd, "\033[0 q", 5);
    }
    // endwin gives back the modes ncurses saw; this gives back exactly the ones we found.
    if (hasTermios) ::tcsetattr(terminalFd, TCSADRAIN, &savedTermios);
  }
  if (output != nullptr) std::fclose(output);
  if (input != nullptr) std::fclose(input);
  output = input = nullptr;
  restoreSignals();
  writeKept();
  if (terminalFd >= 0) ::close(terminalFd);
  terminalFd = -1;
}

void TerminalSession::State::writeKept() const {
  if (terminalFd < 0) return;
  for (const std::string& message : kept) {
    std::string text = charset == Charset::utf8 ? utf8FromCp865(message) : message;
    if (charset == Charset::ascii) {
      for (char& c : text) c = static_cast<std::uint8_t>(c) >= 0x80 ? '?' : c;
    }
    if (text.empty() || text.back() != '\n') text += '\n';
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t wrote = ::write(terminalFd, text.data() + done, text.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
  }
}

short TerminalSession::State::pairOf(const ScreenCell& cell, attr_t& attributes) {
  const int colours = ::has_colors() ? COLORS : 0;
  const TerminalColour fore = terminalColourOf(cell.foreground, ColourLayer::foreground, colours);
  const TerminalColour back = terminalColourOf(cell.background, ColourLayer::background, colours);
  if (fore.bold) attributes |= A_BOLD;
  if (fore.number < 0 || back.number < 0) return 0;
  short& pair = pairOfColours[static_cast<std::size_t>((cell.foreground & 15) * 16 + (cell.background & 15))];
  if (pair == 0 && nextPair < COLOR_PAIRS) {
    ::init_pair(nextPair, static_cast<short>(fore.number), static_cast<short>(back.number));
    pair = nextPair++;
  }
  return pair;
}

void TerminalSession::State::drawCell(int row, int column, const ScreenCell& cell) {
  wchar_t text[2] = {static_cast<wchar_t>(unicodeOfCp865(cell.character)), L'\0'};
  if (charset == Charset::ascii && (text[0] < 32 || text[0] > 126)) text[0] = L'?';
  attr_t attributes = A_NORMAL;
  const short pair = pairOf(cell, attributes);
  cchar_t shape{};
  ::setcchar(&shape, text, attributes, pair, nullptr);
  // The bottom right cell reports an error because the cursor cannot move past it; it is drawn.
  mvwadd_wch(stdscr, row - 1, column - 1, &shape);
}

void TerminalSession::State::drawScreen(Frame frame) {
  const bool unchanged = !repaintAll && presentedChanges == screen.changeCount();
  if (!unchanged) {
    const int budget = frame == Frame::whole || repaintAll ? static_cast<int>(shown.size())
                                                           : changedCellsPerRunningFrame;
    const auto send = [&](std::size_t index) {
      const int row = static_cast<int>(index) / screenColumns + 1;
      const int column = static_cast<int>(index) % screenColumns + 1;
      drawCell(row, column, screen.cells()[index]);
    };
    const bool complete = scanFrame(screen.cells(), shown, scan, budgetedCells, budget, repaintAll, send);
    if (complete) presentedChanges = screen.changeCount();
  }
  repaintAll = false;
  if (screen.cursorVisible()) {
    ::curs_set(1);
    ::wmove(stdscr, screen.row() - 1, screen.column() - 1);
  } else {
    ::curs_set(0);
  }
}

void TerminalSession::State::drawNotice() {
  ::werase(stdscr);
  const std::string notice =
      "need 80 x 25, have " + std::to_string(COLS) + " x " + std::to_string(LINES);
  mvwaddnstr(stdscr, 0, 0, notice.c_str(), std::max(COLS, 1));
  ::curs_set(0);
  // Everything is drawn anew once the terminal is large enough again.
  repaintAll = true;
}

void TerminalSession::State::present(Frame frame) {
  if (tooSmall()) {
    drawNotice();
  } else {
    drawScreen(frame);
  }
  if (screen.bellCount() != soundedBells) {
    soundedBells = screen.bellCount();
    ::beep();
  }
  const std::uint64_t before = bytesWrittenByProcess();
  ::wnoutrefresh(stdscr);
  ::doupdate();
  bytes += bytesWrittenByProcess() - before;
  lastFrame = std::chrono::steady_clock::now();
}

void TerminalSession::State::checkSignals() const { throwIfTerminated(); }

void TerminalSession::State::handle(int result, wint_t character) {
  if (result == KEY_CODE_YES && character == KEY_RESIZE) {
    ::werase(stdscr);
    repaintAll = true;
    ::clearok(curscr, TRUE);
    present(Frame::whole);
    return;
  }
  const std::optional<Key> key = result == KEY_CODE_YES ? keyOfFunctionCode(static_cast<int>(character))
                                                        : keyOfCharacter(character);
  if (!key) return;
  // A terminal too small to show the screen takes only the keys that end or interrupt.
  if (tooSmall() && *key != keys::f1 && *key != Key::of(keys::escape)) return;
  keyboard.deliver(*key);
}

// Reads what the terminal has, waiting up to `timeoutMs` for the first key; true when any input
// arrived.
bool TerminalSession::State::readKeys(int timeoutMs) {
  ::wtimeout(stdscr, timeoutMs);
  wint_t character = 0;
  int result = ::wget_wch(stdscr, &character);
  if (result == ERR) return false;
  ::wtimeout(stdscr, 0);
  while (result != ERR) {
    if (result == OK && character == keys::escape) {
      result = ::wget_wch(stdscr, &character);
      if (result == OK && (character == L'[' || character == L'O')) {
        skipSequence(character);
        result = ::wget_wch(stdscr, &character);
        continue;
      }
      handle(OK, keys::escape);
      continue;
    }
    handle(result, character);
    result = ::wget_wch(stdscr, &character);
  }
  return true;
}

// Esc arriving together with "[" or "O" is a key the terminal description does not know, not
// the Esc key: its bytes are read up to the final one and dropped, so that an unknown key never
// ends a program as Esc would.
void TerminalSession::State::skipSequence(wint_t introducer) {
  wint_t character = 0;
  if (introducer == L'O') {
    ::wget_wch(stdscr, &character);
    return;
  }
  while (::wget_wch(stdscr, &character) == OK) {
    if (character >= 0x40 && character <= 0x7E && character != L'[') return;
  }
}

void TerminalSession::State::pump(Wait wait) {
  checkSignals();
  if (wait == Wait::no) {
    if (std::chrono::steady_clock::now() - lastFrame >= frameInterval) present(Frame::withinBudget);
    readKeys(0);
    checkSignals();
    return;
  }
  present(Frame::whole);
  while (!readKeys(waitSliceMs)) checkSignals();
  checkSignals();
}

TerminalSession::TerminalSession(TextScreen& screen, Keyboard& keyboard)
    : state_(std::make_unique<State>(screen, keyboard)) {
  state_->open();
  keyboard.pump = [this](Keyboard&, Wait wait) { state_->pump(wait); };
}

TerminalSession::~TerminalSession() {
  state_->keyboard.pump = nullptr;
  state_->close();
}

void TerminalSession::present() { state_->present(Frame::whole); }

void TerminalSession::keepAfterExit(std::string cp865Text) { state_->kept.push_back(std::move(cp865Text)); }

std::uint64_t TerminalSession::bytesWritten() const { return state_->bytes; }

}  // namespace tavo
