#include "shared/console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "shared/codepage.h"
#include "shared/console/framepolicy.h"
#include "shared/console/keydecoder.h"
#include "shared/console/terminalcolour.h"

namespace tavo {

namespace {

// What the crash handler needs lives here: a handler cannot reach the session object. Only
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
      [[maybe_unused]] const ssize_t ignored =
          ::write(crashTerminalFd, crashReset, crashResetLength);
    }
    if (crashHasTermios) ::tcsetattr(crashTerminalFd, TCSANOW, &crashTermios);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// How long a wait sleeps before it looks at the termination flag again.
constexpr auto waitSlice = std::chrono::milliseconds(100);
constexpr int writerSliceMs = 50;
// How long the end of the session waits for the writer to finish: first as it is, then once
// output held by XOFF was let go. Only a terminal that takes nothing at all outlasts both.
constexpr auto writerStopWait = std::chrono::seconds(1);
constexpr auto writerReleasedWait = std::chrono::seconds(5);
// A paste is read in pieces of at most a full key queue's worth, each decoded before the next is
// read, so that reading it never holds more than that.
constexpr std::size_t inputBatchLimit = Keyboard::queueLimit;
constexpr std::size_t arrivalLimit = 2 * inputBatchLimit;

const char* const underlineCursor = "\033[4 q";
const char* const terminalsOwnCursor = "\033[0 q";

enum class Charset { utf8, ascii };

// The user's locale first; a terminal without a UTF-8 locale still gets UTF-8 when the system
// has C.UTF-8, and plain ASCII when it has nothing better.
Charset chooseLocale() {
  std::setlocale(LC_ALL, "");
  if (localeCodesetIsUtf8()) return Charset::utf8;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && localeCodesetIsUtf8()) return Charset::utf8;
  return Charset::ascii;
}

std::string capability(const char* name) {
  const char* value = ::tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

bool outOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

std::runtime_error noDescriptorLeft(const char* forWhat) {
  return std::runtime_error(std::string("no file descriptor left ") + forWhat);
}

// ncurses reports a terminal description it could not read as an unknown terminal; when the
// reason is that no descriptor was left to open the file, say that instead.
std::runtime_error unknownTerminal() {
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int error = errno;
  if (probe >= 0) ::close(probe);
  if (probe < 0 && outOfDescriptors(error))
    return noDescriptorLeft("to read the terminal description");
  return std::runtime_error("the terminal type is unknown (TERM)");
}

void writeAll(int fd, std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

// What the writer needs of one frame: the screen as it stood when the program offered it.
struct Picture {
  ScreenCells cells{};
  int row = 1;
  int column = 1;
  bool cursorVisible = false;
  std::uint64_t bells = 0;
};

// A key the writer read, and whether the terminal was too small to show the screen then.
struct Arrival {
  Key key;
  bool whileTooSmall = false;
};

}  // namespace

struct TerminalSession::State {
  State(TextScreen& s, Keyboard& k) : screen(s), keyboard(k) {}

  TextScreen& screen;
  Keyboard& keyboard;

  // Set up before the writer starts; afterwards only read.
  Charset charset = Charset::utf8;
  int terminalFd = -1;
  FILE* output = nullptr;
  FILE* input = nullptr;
  SCREEN* curses = nullptr;
  termios savedTermios{};
  bool hasTermios = false;
  bool shapesCursor = false;
  KeyDecoder decoder;
  std::optional<TerminationHandlers> termination;
  std::array<struct sigaction, crashSignals.size()> previousCrash{};
  sigset_t programMask{};
  bool programMaskChanged = false;
  int wakeRead = -1;
  int wakeWrite = -1;
  std::vector<std::string> kept;

  // Between the two threads, under `mutex`.
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Picture> offered;  // handed to the writer, not taken yet
  bool sending = false;            // the writer is sending a frame
  bool stopping = false;
  bool writerEnded = false;
  bool hungUp = false;  // the terminal is gone: no key will ever come
  // Keys on their way to the program, which takes them all at each fetch and drops there what
  // its key queue has no room for. Two pieces' worth at most, so that one piece never pushes
  // out a key behind it (F1 at the end of a paste) while the program fetches as it should;
  // what comes while it is full is dropped, as the key queue drops it.
  std::deque<Arrival> arrivals;
  std::uint64_t bytes = 0;
  std::uint64_t frames = 0;
  std::uint64_t cells = 0;
  std::atomic<bool> countingBytes = false;

  // The program's thread only.
  std::thread writer;
  bool writerDetached = false;
  std::chrono::steady_clock::time_point lastOffer{};
  std::uint64_t offeredChanges = ~std::uint64_t{0};
  std::uint64_t offeredBells = 0;

  // The writer only (and the program's thread once the writer has ended).
  ScreenCells shown{};
  std::optional<Picture> lastPicture;
  bool repaintAll = true;
  bool cursorWasVisible = false;
  std::uint64_t soundedBells = 0;
  std::uint64_t cellsDrawn = 0;
  std::array<short, 256> pairOfColours{};
  short nextPair = 1;
  int ioFd = -1;
  // The end of a piece cut short that may be the start of a key, read again with the next one.
  std::vector<TerminalInput> unfinished;

  void open();
  void openCurses();
  void prepareCrashRestore() const;
  void installSignals();
  void restoreSignals();
  void startWriter();
  bool stopWriter();
  void releaseHeldOutput() const;
  void close();
  void closeAfterStuckWriter();
  void writeKept(int fd) const;

  // The program's side.
  Picture picture() const;
  bool unchangedSinceOffer() const {
    return screen.changeCount() == offeredChanges && screen.bellCount() == offeredBells;
  }
  void offer(std::chrono::steady_clock::time_point now);
  void wakeWriter() const;
  void presentFrame();
  enum class OnSignal { leave, throwInterrupted };
  void presentWhole(OnSignal onSignal);
  bool deliverArrivals();
  void checkEnd();
  void pump(Wait wait);
  void waitUntil(std::chrono::steady_clock::time_point deadline);

  // The writer's side.
  void runWriter();
  void waitForInput();
  void readInput();
  void send(const Picture& picture);
  void repaintAfterResize();
  bool tooSmall() const { return LINES < screenRows || COLS < screenColumns; }
  void drawPicture(const Picture& picture);
  void drawNotice();
  void drawCell(int row, int column, const ScreenCell& cell);
  short pairOf(const ScreenCell& cell, attr_t& attributes);
  std::uint64_t writerBytesSoFar();
};

void TerminalSession::State::open() {
  charset = chooseLocale();
  terminalFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminalFd < 0) {
    if (outOfDescriptors(errno)) throw noDescriptorLeft("to open the terminal");
    throw std::runtime_error("no terminal to run on");
  }
  hasTermios = ::tcgetattr(terminalFd, &savedTermios) == 0;
  // Installed before ncurses starts, so it leaves these signals to us.
  installSignals();
  try {
    openCurses();
    startWriter();
  } catch (...) {
    close();
    throw;
  }
}

// The start-up steps in the order ncurses needs them, each with its own way out.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void TerminalSession::State::openCurses() {
  const int outputFd = ::fcntl(terminalFd, F_DUPFD_CLOEXEC, 0);
  const int inputFd = outputFd < 0 ? -1 : ::fcntl(terminalFd, F_DUPFD_CLOEXEC, 0);
  output = outputFd < 0 ? nullptr : ::fdopen(outputFd, "w");
  input = inputFd < 0 ? nullptr : ::fdopen(inputFd, "r");
  if (output == nullptr || input == nullptr) {
    const int error = errno;
    if (output == nullptr && outputFd >= 0) ::close(outputFd);
    if (input == nullptr && inputFd >= 0) ::close(inputFd);
    if (outOfDescriptors(error)) throw noDescriptorLeft("for the terminal");
    throw std::runtime_error(std::string("the terminal cannot be opened: ") + std::strerror(error));
  }
  // A terminal that cannot place its cursor would show the screen as one long line.
  int setupError = 0;
  if (::setupterm(nullptr, outputFd, &setupError) != OK) throw unknownTerminal();
  const bool placesCursor = !capability("cup").empty();
  ::del_curterm(cur_term);
  if (!placesCursor) throw std::runtime_error("the terminal cannot place the cursor (TERM)");

  curses = ::newterm(nullptr, output, input);
  if (curses == nullptr) throw unknownTerminal();
  ::set_term(curses);
  ::cbreak();
  ::noecho();
  ::nonl();
  ::keypad(stdscr, TRUE);
  ::intrflush(stdscr, FALSE);
  if (std::getenv("ESCDELAY") == nullptr) ::set_escdelay(25);
  for (const KeySequence& extra : extraKeySequences()) {
    if (::key_defined(extra.bytes) <= 0) ::define_key(extra.bytes, extra.cursesCode);
  }
  for (const NamedKey& named : modifiedKeyCapabilities()) {
    const std::string sequence = capability(named.capability.c_str());
    const int code = sequence.empty() ? 0 : ::key_defined(sequence.c_str());
    if (code > 0) decoder.addKeyCode(code, named.key);
  }
  if (::has_colors()) ::start_color();
  shapesCursor = !capability("Ss").empty();
  prepareCrashRestore();
}

// Made ready in advance: a crash handler may not build strings or ask terminfo.
void TerminalSession::State::prepareCrashRestore() const {
  const std::string reset = capability("rmcup") + capability("cnorm") + capability("sgr0") +
                            (shapesCursor ? terminalsOwnCursor : "");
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

// The writer alone calls ncurses, so the signals whose handlers ncurses installed (a resize,
// Ctrl-Z) go to the writer; the termination signals go to the program's thread, whose waits
// then end at once.
void TerminalSession::State::startWriter() {
  int wake[2] = {-1, -1};
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (outOfDescriptors(errno)) throw noDescriptorLeft("for the terminal");
    throw std::runtime_error(std::string("the terminal cannot be opened: ") + std::strerror(errno));
  }
  wakeRead = wake[0];
  wakeWrite = wake[1];
  sigset_t writerSignals;
  sigemptyset(&writerSignals);
  sigaddset(&writerSignals, SIGWINCH);
  sigaddset(&writerSignals, SIGTSTP);
  ::pthread_sigmask(SIG_BLOCK, &writerSignals, &programMask);
  programMaskChanged = true;
  try {
    writer = std::thread([this] { runWriter(); });
  } catch (const std::system_error& error) {
    throw std::runtime_error(std::string("the terminal's writer cannot start: ") + error.what());
  }
}

// Output held by Ctrl-S (XOFF) flows again when IXON is switched off: the kernel restarts a
// stopped terminal then, and the modes are given back whole at the end all the same. What a
// terminal that stopped reading holds is dropped.
void TerminalSession::State::releaseHeldOutput() const {
  termios modes{};
  if (::tcgetattr(terminalFd, &modes) == 0) {
    modes.c_iflag &= ~tcflag_t{IXON};
    ::tcsetattr(terminalFd, TCSANOW, &modes);
  }
  ::tcflow(terminalFd, TCOON);
  ::tcflush(terminalFd, TCOFLUSH);
}

// True when the writer ended; false when it is stuck in a write that the terminal never takes.
bool TerminalSession::State::stopWriter() {
  if (!writer.joinable()) return true;
  bool ended = false;
  {
    std::unique_lock lock(mutex);
    stopping = true;
    wakeWriter();
    ended = changed.wait_for(lock, writerStopWait, [&] { return writerEnded; });
    if (!ended) {
      releaseHeldOutput();
      ended = changed.wait_for(lock, writerReleasedWait, [&] { return writerEnded; });
    }
  }
  if (!ended) {
    writer.detach();
    writerDetached = true;
    return false;
  }
  writer.join();
  return true;
}

void TerminalSession::State::close() {
  if (!stopWriter()) {
    closeAfterStuckWriter();
    return;
  }
  if (programMaskChanged) ::pthread_sigmask(SIG_SETMASK, &programMask, nullptr);
  programMaskChanged = false;
  if (curses != nullptr) {
    ::endwin();
    ::delscreen(curses);
    curses = nullptr;
  }
  crashTerminalFd = -1;
  if (terminalFd >= 0) {
    if (shapesCursor) writeAll(terminalFd, terminalsOwnCursor);
    // endwin gives back the modes ncurses saw; this gives back exactly the ones we found.
    if (hasTermios) ::tcsetattr(terminalFd, TCSADRAIN, &savedTermios);
  }
  if (output != nullptr) std::fclose(output);
  if (input != nullptr) std::fclose(input);
  output = input = nullptr;
  for (int* fd : {&wakeRead, &wakeWrite, &ioFd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  restoreSignals();
  writeKept(terminalFd);
  if (terminalFd >= 0) ::close(terminalFd);
  terminalFd = -1;
}

// The writer still holds ncurses: the terminal is given back as after a crash, without waiting
// for it, and everything the writer uses stays as it is until the process ends.
void TerminalSession::State::closeAfterStuckWriter() {
  crashTerminalFd = -1;
  if (hasTermios) ::tcsetattr(terminalFd, TCSANOW, &savedTermios);
  if (programMaskChanged) ::pthread_sigmask(SIG_SETMASK, &programMask, nullptr);
  restoreSignals();
  // A descriptor of its own that never blocks, so that neither this thread nor the writer
  // waits on the terminal because of it.
  const int unblocked = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (unblocked < 0) return;
  writeAll(unblocked, std::string_view(crashReset, crashResetLength));
  writeKept(unblocked);
  ::close(unblocked);
}

void TerminalSession::State::writeKept(int fd) const {
  if (fd < 0) return;
  for (const std::string& message : kept) {
    std::string text =
        charset == Charset::utf8 ? utf8FromCp865(message) : textForAsciiTerminal(message);
    if (text.empty() || text.back() != '\n') text += '\n';
    writeAll(fd, text);
  }
}

// ---- The program's side ----

Picture TerminalSession::State::picture() const {
  Picture taken;
  taken.cells = screen.cells();
  taken.row = screen.row();
  taken.column = screen.column();
  taken.cursorVisible = screen.cursorVisible();
  taken.bells = screen.bellCount();
  return taken;
}

// Under the lock. A picture not taken yet is replaced by the newer one.
void TerminalSession::State::offer(std::chrono::steady_clock::time_point now) {
  offered = picture();
  offeredChanges = screen.changeCount();
  offeredBells = screen.bellCount();
  lastOffer = now;
  wakeWriter();
}

void TerminalSession::State::wakeWriter() const {
  const char byte = 1;
  // A full pipe already wakes the writer.
  [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
}

void TerminalSession::State::presentFrame() {
  const auto now = std::chrono::steady_clock::now();
  FrameOffer frame;
  frame.sinceLastFrame = now - lastOffer;
  frame.changed = !unchangedSinceOffer();
  // Decided without the lock where it can be: this runs once per cycle.
  if (chooseFrame(frame) != FrameChoice::send) return;
  std::lock_guard lock(mutex);
  frame.terminalBusy = offered.has_value() || sending;
  if (chooseFrame(frame) == FrameChoice::send) offer(now);
}

// Before the program waits for input, and for an error report: the screen as it stands now,
// whole, once the frame in hand has left.
void TerminalSession::State::presentWhole(OnSignal onSignal) {
  std::unique_lock lock(mutex);
  if (!unchangedSinceOffer()) offer(std::chrono::steady_clock::now());
  while ((offered || sending) && !writerEnded) {
    changed.wait_for(lock, waitSlice);
    if (pendingTerminationSignal() == 0) continue;
    if (onSignal == OnSignal::leave) return;
    lock.unlock();
    throwIfTerminated();
  }
}

// True when a key or event was delivered.
bool TerminalSession::State::deliverArrivals() {
  std::deque<Arrival> taken;
  {
    std::lock_guard lock(mutex);
    taken.swap(arrivals);
  }
  bool delivered = false;
  for (const Arrival& arrival : taken) {
    // A terminal too small to show the screen takes only the keys that end, interrupt or
    // open the console.
    const Key key = arrival.key;
    const bool opensConsole = key == keys::f1 || (keyboard.spaceRaisesF1 && key == Key::of(' '));
    if (arrival.whileTooSmall && !opensConsole && key != Key::of(keys::escape)) continue;
    keyboard.deliver(key);
    delivered = true;
  }
  return delivered;
}

// A closed terminal ends the program as the hangup signal would, also where that signal
// does not come.
void TerminalSession::State::checkEnd() {
  throwIfTerminated();
  std::lock_guard lock(mutex);
  if (hungUp && arrivals.empty()) throw Interrupted{terminationStatus(SIGHUP)};
}

void TerminalSession::State::pump(Wait wait) {
  checkEnd();
  if (wait == Wait::no) {
    deliverArrivals();
    return;
  }
  presentWhole(OnSignal::throwInterrupted);
  while (!deliverArrivals()) {
    {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, waitSlice, [&] { return !arrivals.empty() || hungUp; });
    }
    checkEnd();
  }
}

void TerminalSession::State::waitUntil(std::chrono::steady_clock::time_point deadline) {
  checkEnd();
  while (!deliverArrivals()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return;
    {
      std::unique_lock lock(mutex);
      changed.wait_until(lock, std::min(deadline, now + waitSlice),
                         [&] { return !arrivals.empty() || hungUp; });
    }
    checkEnd();
  }
}

// ---- The writer's side ----

void TerminalSession::State::runWriter() {
  sigset_t mask;
  sigemptyset(&mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&mask, signal);
  ::pthread_sigmask(SIG_BLOCK, &mask, nullptr);
  sigemptyset(&mask);
  sigaddset(&mask, SIGWINCH);
  sigaddset(&mask, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);

  std::unique_lock lock(mutex);
  for (;;) {
    if (offered) {
      const Picture next = *offered;
      offered.reset();
      sending = true;
      lock.unlock();
      const std::uint64_t before = writerBytesSoFar();
      send(next);
      const std::uint64_t after = writerBytesSoFar();
      lock.lock();
      sending = false;
      bytes += after - before;
      ++frames;
      cells = cellsDrawn;
      changed.notify_all();
      continue;
    }
    if (stopping) break;
    lock.unlock();
    waitForInput();
    readInput();
    lock.lock();
  }
  writerEnded = true;
  changed.notify_all();
}

// Sleeps until a key comes, the program offers a frame, or a short slice is over (ncurses
// notes a resize in its signal handler and reports it at the next read).
void TerminalSession::State::waitForInput() {
  bool inputGone = false;
  {
    std::lock_guard lock(mutex);
    inputGone = hungUp;
  }
  std::array<pollfd, 2> watched{{{wakeRead, POLLIN, 0}, {::fileno(input), POLLIN, 0}}};
  const nfds_t count = inputGone ? 1 : 2;
  if (::poll(watched.data(), count, writerSliceMs) <= 0) return;
  char drained[64];
  while (::read(wakeRead, drained, sizeof drained) > 0) {
  }
  if (count == 2 && (watched[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    std::lock_guard lock(mutex);
    hungUp = true;
    changed.notify_all();
  }
}

void TerminalSession::State::readInput() {
  std::vector<TerminalInput> batch;
  batch.swap(unfinished);
  bool resized = false;
  ::wtimeout(stdscr, 0);
  wint_t character = 0;
  while (batch.size() < inputBatchLimit) {
    const int result = ::wget_wch(stdscr, &character);
    if (result == ERR) break;
    if (result == KEY_CODE_YES && character == KEY_RESIZE) {
      resized = true;
    } else {
      batch.push_back(result == KEY_CODE_YES ? TerminalInput::keyCode(character)
                                             : TerminalInput::character(character));
    }
  }
  if (resized) repaintAfterResize();
  if (batch.size() >= inputBatchLimit) {
    const auto decodable = static_cast<std::ptrdiff_t>(decodableNow(batch));
    unfinished.assign(batch.begin() + decodable, batch.end());
    batch.erase(batch.begin() + decodable, batch.end());
  }
  if (batch.empty()) return;
  const std::vector<Key> keys = decoder.decode(batch);
  const bool small = tooSmall();
  std::lock_guard lock(mutex);
  for (const Key key : keys) {
    if (arrivals.size() < arrivalLimit) arrivals.push_back({key, small});
  }
  if (!keys.empty()) changed.notify_all();
}

void TerminalSession::State::repaintAfterResize() {
  ::werase(stdscr);
  repaintAll = true;
  ::clearok(curscr, TRUE);
  if (lastPicture) send(*lastPicture);
}

void TerminalSession::State::send(const Picture& picture) {
  if (tooSmall()) {
    drawNotice();
  } else {
    drawPicture(picture);
  }
  if (picture.bells != soundedBells) {
    soundedBells = picture.bells;
    ::beep();
  }
  ::wnoutrefresh(stdscr);
  ::doupdate();
  // The shape goes after the frame that shows the cursor, through the same descriptor, so that
  // it reaches the terminal in order and never anything but the terminal.
  const bool cursorShown = picture.cursorVisible && !tooSmall();
  if (shapesCursor && cursorShown && !cursorWasVisible) writeAll(::fileno(output), underlineCursor);
  cursorWasVisible = cursorShown;
  lastPicture = picture;
}

void TerminalSession::State::drawPicture(const Picture& picture) {
  const Repaint repaint = repaintAll ? Repaint::everything : Repaint::changedCells;
  const std::vector<std::uint16_t> sent = cellsToSend(picture.cells, shown, repaint);
  for (const std::uint16_t index : sent) {
    drawCell(index / screenColumns + 1, index % screenColumns + 1, picture.cells[index]);
  }
  cellsDrawn += sent.size();
  shown = picture.cells;
  repaintAll = false;
  if (picture.cursorVisible) {
    ::curs_set(1);
    ::wmove(stdscr, picture.row - 1, picture.column - 1);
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

short TerminalSession::State::pairOf(const ScreenCell& cell, attr_t& attributes) {
  const int colours = ::has_colors() ? COLORS : 0;
  const TerminalColour fore = terminalColourOf(cell.foreground, ColourLayer::foreground, colours);
  const TerminalColour back = terminalColourOf(cell.background, ColourLayer::background, colours);
  if (fore.bold) attributes |= A_BOLD;
  if (fore.number < 0 || back.number < 0) return 0;
  short& pair =
      pairOfColours[static_cast<std::size_t>((cell.foreground & 15) * 16 + (cell.background & 15))];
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

// This thread's bytes written so far, from the kernel's count, while counting is asked for.
// The file is opened once, by this thread, so that it counts this thread's writes only.
std::uint64_t TerminalSession::State::writerBytesSoFar() {
  if (!countingBytes.load()) return 0;
  if (ioFd < 0) ioFd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
  char text[512] = {};
  const ssize_t length = ioFd < 0 ? -1 : ::pread(ioFd, text, sizeof text - 1, 0);
  if (length <= 0) return 0;
  const char* at = std::strstr(text, "wchar:");
  return at == nullptr ? 0 : std::strtoull(at + 6, nullptr, 10);
}

TerminalSession::TerminalSession(TextScreen& screen, Keyboard& keyboard)
    : state_(std::make_unique<State>(screen, keyboard)) {
  state_->open();
  keyboard.pump = [this](Keyboard&, Wait wait) { state_->pump(wait); };
  screen.frames.pump = [this] { state_->presentFrame(); };
  keyboard.waitPump = [this](Keyboard&, std::chrono::steady_clock::time_point deadline) {
    state_->waitUntil(deadline);
  };
}

TerminalSession::~TerminalSession() {
  state_->keyboard.pump = nullptr;
  state_->screen.frames.pump = nullptr;
  state_->keyboard.waitPump = nullptr;
  state_->close();
  // A writer stuck on a dead terminal still uses the state: it lives until the process ends.
  if (state_->writerDetached) static_cast<void>(state_.release());
}

void TerminalSession::present() { state_->presentWhole(State::OnSignal::leave); }

void TerminalSession::keepAfterExit(std::string cp865Text) {
  state_->kept.push_back(std::move(cp865Text));
}

void TerminalSession::countBytesWritten() { state_->countingBytes = true; }

std::uint64_t TerminalSession::bytesWritten() const {
  std::lock_guard lock(state_->mutex);
  return state_->bytes;
}

std::uint64_t TerminalSession::framesSent() const {
  std::lock_guard lock(state_->mutex);
  return state_->frames;
}

std::uint64_t TerminalSession::cellsSent() const {
  std::lock_guard lock(state_->mutex);
  return state_->cells;
}

}  // namespace tavo
