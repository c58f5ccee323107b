// The plot inside a terminal: which form a terminal gets, the picture made for it, and the
// program in a real terminal (symbols in tmux, sixels in a pseudo-terminal).

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "plotter/graphics/font.h"
#include "plotter/graphics/framebuffer.h"
#include "plotter/graphics/terminalpicture.h"
#include "plotter/terminalplot.h"
#include "tests/plotter/plottesting.h"
#include "tests/plotter/runprogram.h"
#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo {
namespace {

using testing::tavostatPath;
using testing::TempFolder;

TEST(TerminalPlot, F1IsToldApartFromOtherKeys) {
  const struct {
    const char* typed;
    bool f1;
  } cases[] = {{"\x1bOP", true}, {"a\x1b[11~", true}, {"\x1b[[A", true}, {"\x1bOQ", false},
               {"\x1b", false},  {"q", false},        {"\x1b[A", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(holdsF1(c.typed), c.f1) << testing::shellQuoted(c.typed);
}

TEST(TerminalPicture, TheTerminalDatabaseDecidesTheForm) {
  using enum TerminalGraphics;
  const struct {
    std::vector<std::string> environment;
    std::optional<TerminalGraphics> asked;
    PictureForm form;
  } cases[] = {
      {{"TERM=xterm-256color"}, {}, {symbols, 256}},
      {{"TERM=linux"}, {}, {symbols, 16}},
      {{"TERM=mlterm"}, {}, {sixel, 256}},
      {{"TERM=foot"}, {}, {sixel, 256}},
      {{"TERM=xterm-kitty"}, {}, {kitty, 256}},
      {{"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, {}, {iterm2, 256}},
      // Inside tmux or screen, whatever the terminal outside: symbols, unless asked.
      {{"TERM=mlterm", "TMUX=/tmp/tmux-0/default,1,0"}, {}, {symbols, 256}},
      {{"TERM=screen-256color"}, {}, {symbols, 256}},
      {{"TERM=xterm-kitty", "STY=1.pts-0.host"}, {}, {symbols, 256}},
      {{"TERM=mlterm", "TMUX=/tmp/tmux-0/default,1,0"}, sixel, {sixel, 256}},
      {{"TERM=linux"}, kitty, {kitty, 16}},
  };
  for (const auto& c : cases) {
    const PictureForm form = pictureFormFor(c.environment, c.asked);
    EXPECT_EQ(form.graphics, c.form.graphics) << c.environment.front();
    EXPECT_EQ(form.colours, c.form.colours) << c.environment.front();
  }
}

TEST(TerminalPicture, LinesOfOnePixelKeepTheirColourWhenMadeSmaller) {
  Framebuffer frame;
  frame.drawLine(10, 50, 10, 300, 15);
  frame.drawLine(10, 300, 630, 300, 15);
  frame.drawLine(100, 100, 101, 100, 14);
  const std::vector<std::uint8_t> small = pictureAtSize(frame, 160, 100);
  const auto at = [&small](int x, int y) { return small[static_cast<std::size_t>(y * 160 + x)]; };
  for (int y = 50 * 100 / 350 + 1; y < 300 * 100 / 350; ++y)
    EXPECT_EQ(at(10 * 160 / 640, y), 15) << "row " << y;
  for (int x = 3; x < 157; ++x) EXPECT_EQ(at(x, 300 * 100 / 350), 15) << "column " << x;
  EXPECT_EQ(at(25, 100 * 100 / 350), 14);
  EXPECT_EQ(at(60, 50), 0);
}

TEST(TerminalPicture, SixelsComeAsOneDeviceControlString) {
  Framebuffer frame;
  frame.drawLine(10, 50, 10, 300, 15);
  const std::string text =
      pictureText(frame, {TerminalGraphics::sixel, 256}, {80, 25, 800, 500}, {"TERM=mlterm"});
  const std::size_t start = text.find("\x1bP");
  ASSERT_NE(start, std::string::npos);
  EXPECT_NE(text.find('q', start), std::string::npos);
  EXPECT_NE(text.find("\x1b\\", start), std::string::npos);
  EXPECT_NE(text.find('#'), std::string::npos) << "a colour register";
}

// A log whose only curve inside the plot is the individuals', rising from 0 to 1600.
std::string individualsLog() {
  std::vector<testing::LogRecord> records;
  for (int cycle = 0; cycle < 600; cycle += 2) {
    testing::LogRecord record{double(cycle), testing::allValues(2100)};
    record.values[0] = cycle * 8 / 3;
    records.push_back(record);
  }
  return testing::logOf(records);
}

// The cells of captured rows, each with its character and foreground colour, read from the
// SGR sequences tmux writes for them (256-colour and 16-colour forms).
struct Cell {
  std::string glyph;
  int foreground = -1;
  int background = -1;
};

// The colours an SGR sequence leaves in force.
struct Colours {
  int foreground = -1;
  int background = -1;
  bool reverse = false;
};

std::vector<int> parametersOf(const std::string& text) {
  std::vector<int> numbers;
  std::string number;
  for (const char c : text + ";") {
    if (c != ';') {
      number += c;
      continue;
    }
    numbers.push_back(number.empty() ? 0 : std::stoi(number));
    number.clear();
  }
  return numbers;
}

// One SGR number that stands alone.
void applySgrNumber(int n, Colours& colours) {
  if (n == 0) colours = Colours{};
  if (n == 39) colours.foreground = -1;
  if (n == 49) colours.background = -1;
  if (n == 7 || n == 27) colours.reverse = n == 7;
  if (n >= 30 && n <= 37) colours.foreground = n - 30;
  if (n >= 90 && n <= 97) colours.foreground = n - 90 + 8;
  if (n >= 40 && n <= 47) colours.background = n - 40;
  if (n >= 100 && n <= 107) colours.background = n - 100 + 8;
}

void applySgr(const std::vector<int>& numbers, Colours& colours) {
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const int n = numbers[k];
    // 38;5;N and 48;5;N: one of the 256 colours.
    if ((n == 38 || n == 48) && k + 2 < numbers.size() && numbers[k + 1] == 5) {
      (n == 38 ? colours.foreground : colours.background) = numbers[k + 2];
      k += 2;
      continue;
    }
    applySgrNumber(n, colours);
  }
}

std::size_t utf8Length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xF0) return 4;
  if (byte >= 0xE0) return 3;
  return byte >= 0xC0 ? 2 : 1;
}

std::vector<Cell> cellsOf(const std::string& row) {
  std::vector<Cell> cells;
  Colours colours;
  for (std::size_t at = 0; at < row.size();) {
    if (row.compare(at, 2, "\x1b[") == 0) {
      const std::size_t end = row.find('m', at);
      if (end == std::string::npos) break;
      applySgr(parametersOf(row.substr(at + 2, end - at - 2)), colours);
      at = end + 1;
      continue;
    }
    const std::size_t length = utf8Length(row[at]);
    cells.push_back({row.substr(at, length),
                     colours.reverse ? colours.background : colours.foreground,
                     colours.reverse ? colours.foreground : colours.background});
    at += length;
  }
  return cells;
}

bool isWhiteColour(int colour) { return colour == 15 || colour == 231 || colour == 255; }

// Whether some of the cell shows white: its symbol drawn in white, or white around it.
bool isWhite(const Cell& cell) {
  return (cell.glyph != " " && isWhiteColour(cell.foreground)) ||
         (cell.glyph != "\u2588" && isWhiteColour(cell.background));
}

// White ink where the axes and the individuals' curve lie.
struct WhiteInk {
  int leftColumnRows = 0;  // the most rows of one of the first four columns
  int bottomRowCells = 0;  // the most cells of one of the lower rows
  int curveCells = 0;      // cells inside the plot, right of the axis and above the bottom
};

WhiteInk whiteInkOf(const std::vector<std::string>& rows) {
  std::vector<std::vector<Cell>> grid;
  for (const std::string& row : rows) grid.push_back(cellsOf(row));
  WhiteInk ink;
  int axisColumn = 0;
  for (int column = 0; column < 4; ++column) {
    int count = 0;
    for (const auto& cells : grid)
      count += column < static_cast<int>(cells.size()) && isWhite(cells[std::size_t(column)]);
    if (count > ink.leftColumnRows) {
      ink.leftColumnRows = count;
      axisColumn = column;
    }
  }
  int axisRow = 0;
  for (std::size_t row = grid.size() / 2; row < grid.size(); ++row) {
    int count = 0;
    for (const Cell& cell : grid[row]) count += isWhite(cell);
    if (count > ink.bottomRowCells) {
      ink.bottomRowCells = count;
      axisRow = static_cast<int>(row);
    }
  }
  for (int row = 4; row < axisRow; ++row) {
    const auto& cells = grid[std::size_t(row)];
    for (std::size_t column = std::size_t(axisColumn) + 1; column < cells.size(); ++column)
      ink.curveCells += isWhite(cells[column]);
  }
  return ink;
}

class TerminalPlotInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::commandExists("tmux")) GTEST_SKIP() << "tmux is not installed";
    if (!std::filesystem::exists(defaultFontPath)) GTEST_SKIP() << defaultFontPath << " absent";
    folder_.make("stat.log", individualsLog());
  }
  void expectThePlot(testing::TmuxPane& pane) {
    ASSERT_TRUE(testing::eventually([&] {
      return whiteInkOf(pane.rows(testing::WithColours::yes)).bottomRowCells > 40;
    })) << pane.dump();
    const WhiteInk ink = whiteInkOf(pane.rows(testing::WithColours::yes));
    EXPECT_GE(ink.leftColumnRows, 12) << pane.dump();
    EXPECT_GE(ink.bottomRowCells, 50) << pane.dump();
    EXPECT_GE(ink.curveCells, 30) << pane.dump();
    EXPECT_TRUE(pane.onAlternateScreen());
  }
  TempFolder folder_;
};

TEST_F(TerminalPlotInTmux, SymbolsShowTheAxesAndTheCurveInWhiteUntilAKey) {
  testing::TmuxPane pane(folder_.path(), testing::withoutLeakCheck + tavostatPath +
                                             " --terminal stat.log; echo status=$?");
  expectThePlot(pane);
  pane.sendKeys({"q"});
  ASSERT_TRUE(pane.waitForText("status=0")) << pane.dump();
  EXPECT_FALSE(pane.onAlternateScreen());
  EXPECT_TRUE(pane.cursorShown());
}

TEST_F(TerminalPlotInTmux, F1EndsItAndAFittedPlotFillsTheWidth) {
  testing::TmuxPane pane(folder_.path(), testing::withoutLeakCheck + tavostatPath +
                                             " --terminal --fit stat.log; echo status=$?");
  expectThePlot(pane);
  pane.sendKeys({"F1"});
  ASSERT_TRUE(pane.waitForText("status=0")) << pane.dump();
  EXPECT_FALSE(pane.onAlternateScreen());
}

TEST_F(TerminalPlotInTmux, WithoutADisplayTheQuestionsLeadToThePlotInTheTerminal) {
  testing::TmuxPane pane(folder_.path(), "unset DISPLAY WAYLAND_DISPLAY; " +
                                             testing::withoutLeakCheck + tavostatPath +
                                             "; echo status=$?");
  ASSERT_TRUE(pane.waitForText("Skriv inn filnavn:")) << pane.dump();
  pane.sendText("stat.log");
  pane.sendKeys({"Enter"});
  expectThePlot(pane);
  pane.sendKeys({"Space"});
  ASSERT_TRUE(pane.waitForText("status=0")) << pane.dump();
  EXPECT_TRUE(pane.shows("Bearbeider...")) << pane.dump();
}

// tavostat in a pseudo-terminal of the test's own, as a terminal that chafa's database knows
// for sixels would run it; the test reads every byte it writes.
TEST(TerminalPlotInAPseudoTerminal, SixelsGoOutAndTheTerminalIsGivenBack) {
  if (!std::filesystem::exists(defaultFontPath)) GTEST_SKIP() << defaultFontPath << " absent";
  TempFolder folder;
  const std::string log = folder.make("stat.log", individualsLog());
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  size.ws_xpixel = 800;
  size.ws_ypixel = 500;
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::unsetenv("TMUX");
    ::unsetenv("STY");
    ::setenv("TERM", "mlterm", 1);
    ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    const std::string program = testing::tavostatPath;
    ::execl(program.c_str(), program.c_str(), "--terminal", log.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string written;
  bool keySent = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 100) > 0) {
      char bytes[4096];
      const ssize_t count = ::read(terminal, bytes, sizeof bytes);
      if (count <= 0) break;  // the program ended and closed its side
      written.append(bytes, static_cast<std::size_t>(count));
    }
    const std::size_t sixels = written.find("\x1bP");
    if (!keySent && sixels != std::string::npos &&
        written.find("\x1b\\", sixels) != std::string::npos) {
      ASSERT_EQ(::write(terminal, "q", 1), 1);
      keySent = true;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "tavostat did not end";
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(terminal);
  EXPECT_TRUE(keySent);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::size_t alternate = written.find("\x1b[?1049h");
  const std::size_t sixels = written.find("\x1bP");
  ASSERT_NE(alternate, std::string::npos);
  ASSERT_NE(sixels, std::string::npos);
  EXPECT_LT(alternate, sixels);
  EXPECT_NE(written.find('q', sixels), std::string::npos);
  EXPECT_NE(written.find("\x1b[?1049l", sixels), std::string::npos) << "the normal screen back";
  EXPECT_NE(written.find("\x1b[?25h", sixels), std::string::npos) << "the cursor back";
}

}  // namespace
}  // namespace tavo
