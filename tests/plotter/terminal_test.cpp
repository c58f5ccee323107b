// The plot inside a terminal: which form a terminal gets, the picture made for it, and the
// program in a real terminal (symbols in tmux, sixels in a pseudo-terminal).

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotter/graphics/font.h"
#include "plotter/graphics/framebuffer.h"
#include "plotter/graphics/terminalpicture.h"
#include "plotter/plot.h"
#include "plotter/plottexts.h"
#include "plotter/terminalplot.h"
#include "shared/console/terminalcolour.h"
#include "shared/palette.h"
#include "tests/plotter/graphics/sixeldecoder.h"
#include "tests/plotter/plottesting.h"
#include "tests/plotter/pngpixels.h"
#include "tests/plotter/runprogram.h"
#include "tests/plotter/screenshot.h"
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

// As large as the terminal said it takes, at most 640 x 480 when it did not say, and never
// beyond the screen above its last row.
TEST(TerminalPicture, SixelsComeAsOneStreamAsLargeAsTheTerminalTakesInTheMonitorsShape) {
  Framebuffer frame;
  frame.drawLine(10, 50, 10, 300, 15);
  const struct {
    const char* name;
    TerminalSize size;
    int width;
    int height;
  } cases[] = {
      {"cells of 8 x 20", {80, 25, 640, 500}, 640, 480},
      {"pixels not told: cells of 10 x 20", {80, 25, 0, 0}, 640, 480},
      {"a large xterm, no larger", {200, 66, 1200, 858}, 640, 480},
      {"80 x 24 cells of 6 x 13", {80, 24, 480, 312}, 398, 298},
      {"as wide as it is high", {40, 41, 400, 820}, 400, 300},
      {"xterm as a VT340, 200 x 70, that takes 1000 x 910",
       {200, 70, 1200, 910, 1000, 910},
       1000,
       750},
      {"xterm as a VT340, 80 x 24, that takes 480 x 312", {80, 24, 480, 312, 480, 312}, 398, 298},
      {"a terminal that takes less than its screen", {200, 70, 1200, 910, 300, 1000}, 300, 225},
      {"a low limit", {200, 70, 1200, 910, 1000, 150}, 200, 150},
      {"a limit beyond the screen", {80, 25, 640, 500, 4096, 4096}, 640, 480},
  };
  for (const auto& c : cases) {
    const std::string text =
        pictureText(frame, {TerminalGraphics::sixel, 256}, c.size, {"TERM=mlterm"});
    const testing::SixelPicture picture = testing::decodeSixel(text);
    ASSERT_TRUE(picture.found) << c.name;
    EXPECT_EQ(text.find("\x1bP"), 0U) << c.name;
    EXPECT_EQ(text.find("\x1b\\"), text.size() - 2) << c.name;
    EXPECT_EQ(picture.width, c.width) << c.name;
    EXPECT_EQ(picture.height, c.height) << c.name;
    EXPECT_EQ(picture.registers.size(), 16U) << c.name;
  }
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

// The text that stands in a sixel picture from pixel row `top` on, read with `font` as a row of
// the screen is read.
std::string textInPicture(const testing::SixelPicture& picture, int top, const Font& font) {
  Framebuffer frame;
  for (int y = 0; y < cellHeight && top + y < picture.height; ++y) {
    for (int x = 0; x < std::min(picture.width, frameWidth); ++x)
      frame.drawLine(x, y, x, y, std::max(0, picture.at(x, top + y)));
  }
  return testing::rowText(frame, font, 1);
}

// A sixel picture smaller than the framebuffer writes the plot's texts in the font's own size,
// in the longest form that fits its width, and leaves out a text that would stand on another:
// never a word cut, never text shrunk to pixels.
TEST(TerminalPicture, SmallSixelsWriteTheTextsThatFitInTheFontsSize) {
  TempFolder folder;
  const std::string path = folder.make("stat.log", individualsLog());
  const Font font = testing::codeFont();
  Framebuffer frame;
  const LogExtent extent = measureLog(path, HorizontalAxis::cycleNumbers);
  ASSERT_EQ(drawPlot(frame, font, path, extent, HorizontalAxis::cycleNumbers, PlotDisplay{}),
            PlotEnd::finished);
  const PictureTexts texts{plotTexts(0, 300, verticalMaximum), &font};
  const struct {
    const char* name;
    TerminalSize size;
    int width;
    std::vector<std::pair<int, std::string>> rows;  // from which pixel row, what text
  } cases[] = {
      {"80 x 24 cells of 6 x 13",
       {80, 24, 480, 312},
       398,
       {{0, "Antall individer Mutasjonsfrekvens Antall arter"},
        {23, "X min: 0   X maks: 300   Y min: 0   Y maks: 2100"},
        {274, "X-akse: Tid      Y-akse: Mengde"}}},
      {"60 x 20 cells of 6 x 13",
       {60, 20, 360, 260},
       329,
       {{0, "Individer Mutasjonsfrekvens Arter"},
        {19, "X: 0..300  Y: 0..2100"},
        {226, "X-akse: Tid      Y-akse: Mengde"}}},
      // The ranges would stand on the legend: left out.
      {"40 x 12 cells of 6 x 13",
       {40, 12, 240, 156},
       190,
       {{0, "Ind Mut Art"}, {11, ""}, {128, "X: Tid  Y: Mengde"}}},
  };
  for (const auto& c : cases) {
    const std::string text =
        pictureText(frame, {TerminalGraphics::sixel, 256}, c.size, {"TERM=mlterm"}, texts);
    const testing::SixelPicture picture = testing::decodeSixel(text);
    ASSERT_TRUE(picture.found) << c.name;
    EXPECT_EQ(picture.width, c.width) << c.name;
    for (const auto& [top, row] : c.rows)
      EXPECT_EQ(textInPicture(picture, top, font), row) << c.name << ", from pixel row " << top;
  }
}

// The picture of kitty graphics as chafa writes it (f=32: RGBA pixels, base64 in pieces), as
// palette colours; not found where the text holds none.
testing::SixelPicture decodeKitty(const std::string& text) {
  testing::SixelPicture picture;
  constexpr std::string_view lead = "\x1b_Ga=T,f=32,s=";
  const std::size_t start = text.find(lead);
  if (start == std::string::npos) return picture;
  std::size_t at = start + lead.size();
  picture.width = std::stoi(text.substr(at));
  picture.height = std::stoi(text.substr(text.find(",v=", at) + 3));
  // Each piece is base64 of its own, with its own padding.
  std::string bytes;
  for (at = text.find("\x1b\\", start); (at = text.find("\x1b_G", at)) != std::string::npos;) {
    const std::size_t end = text.find("\x1b\\", at);
    if (end == std::string::npos) break;
    const std::size_t payload = text.find(';', at);
    int bits = 0;
    int value = 0;
    for (std::size_t k = payload + 1; payload < end && k < end; ++k) {
      const std::size_t digit =
          std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
              .find(text[k]);
      if (digit == std::string_view::npos) break;
      value = (value << 6 | static_cast<int>(digit)) & 0xFFFF;
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        bytes += static_cast<char>(value >> bits & 0xFF);
      }
    }
    at = end;
  }
  if (bytes.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4) return picture;
  for (std::size_t pixel = 0; pixel < bytes.size(); pixel += 4) {
    int colour = -1;
    for (int n = 0; n < paletteSize; ++n) {
      const Rgb& rgb = palette[std::size_t(n)];
      if (static_cast<unsigned char>(bytes[pixel]) == rgb.red &&
          static_cast<unsigned char>(bytes[pixel + 1]) == rgb.green &&
          static_cast<unsigned char>(bytes[pixel + 2]) == rgb.blue)
        colour = n;
    }
    picture.pixels.push_back(colour);
  }
  picture.found = true;
  return picture;
}

// Kitty graphics carry the texts the same way: in the font's own size over a smaller picture.
TEST(TerminalPicture, SmallKittyPicturesWriteTheTextsThatFitInTheFontsSize) {
  TempFolder folder;
  const std::string path = folder.make("stat.log", individualsLog());
  const Font font = testing::codeFont();
  Framebuffer frame;
  const LogExtent extent = measureLog(path, HorizontalAxis::cycleNumbers);
  ASSERT_EQ(drawPlot(frame, font, path, extent, HorizontalAxis::cycleNumbers, PlotDisplay{}),
            PlotEnd::finished);
  const std::string text =
      pictureText(frame, {TerminalGraphics::kitty, 256}, {40, 12, 400, 240}, {"TERM=xterm-kitty"},
                  PictureTexts{plotTexts(0, 300, verticalMaximum), &font});
  const testing::SixelPicture picture = decodeKitty(text);
  ASSERT_TRUE(picture.found);
  ASSERT_EQ(picture.width, 290);
  ASSERT_EQ(picture.height, 220);
  EXPECT_EQ(textInPicture(picture, 0, font), "Individer Mutasjonsfrekvens Arter");
  EXPECT_EQ(textInPicture(picture, 17, font), "X: 0..300  Y: 0..2100");
  EXPECT_EQ(textInPicture(picture, 202, font), "X-akse: Tid      Y-akse: Mengde");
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

// The foreground of each character of `text` where it stands on one of `rows`; empty when it
// is nowhere.
std::vector<int> foregroundsOf(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows) {
    const std::vector<Cell> cells = cellsOf(row);
    for (std::size_t start = 0; start + text.size() <= cells.size(); ++start) {
      std::vector<int> colours;
      for (std::size_t k = 0; k < text.size() && cells[start + k].glyph == text.substr(k, 1); ++k)
        colours.push_back(cells[start + k].foreground);
      if (colours.size() == text.size()) return colours;
    }
  }
  return {};
}

// The texts of the plot are text, each in its colours, so that every curve can be named.
TEST_F(TerminalPlotInTmux, SymbolsWriteThePlotsTextsAsTextInTheirColours) {
  testing::TmuxPane pane(folder_.path(), testing::withoutLeakCheck + tavostatPath +
                                             " --terminal stat.log; echo status=$?");
  expectThePlot(pane);
  const std::vector<std::string> rows = pane.rows(testing::WithColours::yes);
  const struct {
    std::string text;
    int colour;
  } cases[] = {
      {"Antall individer ", 15},
      {"Mutasjonsfrekvens ", 13},
      {"Antall arter", 14},
      {"X min: 0   X maks: 300   Y min: 0   Y maks: 2100", 15},
      {"X-akse: Tid      Y-akse: Mengde", 15},
  };
  for (const auto& c : cases) {
    const std::vector<int> colours = foregroundsOf(rows, c.text);
    ASSERT_EQ(colours.size(), c.text.size()) << c.text << "\n" << pane.dump();
    const int sixteen = terminalColourOf(c.colour, ColourLayer::foreground, 16).number;
    const int more = terminalColourOf(c.colour, ColourLayer::foreground, 256).number;
    for (const int colour : colours)
      EXPECT_TRUE(colour == sixteen || colour == more) << c.text << ": " << colour;
  }
  pane.sendKeys({"q"});
  ASSERT_TRUE(pane.waitForText("status=0")) << pane.dump();
}

// In a small terminal each text is written in the longest form that fits from where it
// stands, or left out; never cut inside a word.
TEST_F(TerminalPlotInTmux, SmallTerminalsGetShorterTextsNeverCutOnes) {
  const struct {
    testing::PaneSize size;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  } cases[] = {
      {{40, 12},
       {"Individer Mutasjonsfrekvens Arter", "X: 0..300  Y: 0..2100",
        "X-akse: Tid      Y-akse: Mengde"},
       {"Antall", "maks", "Y ma"}},
      {{30, 10},
       {"Individer Mutasjon Arter", "X: Tid  Y: Mengde"},
       {"Antall", "Mutasjonsfrekvens", "X-akse", "maks"}},
      {{12, 8}, {"Ind Mut Art"}, {"Individer", "maks", "Tid"}},
  };
  for (const auto& c : cases) {
    testing::TmuxPane pane(
        folder_.path(),
        testing::withoutLeakCheck + tavostatPath + " --terminal stat.log; echo status=$?",
        "xterm-256color", c.size);
    const std::string name = std::to_string(c.size.columns) + " x " + std::to_string(c.size.rows);
    ASSERT_TRUE(pane.waitForText(c.shown.front())) << name << "\n" << pane.dump();
    for (const std::string& text : c.shown) EXPECT_TRUE(pane.shows(text)) << name << ": " << text;
    for (const std::string& text : c.absent)
      EXPECT_FALSE(pane.shows(text)) << name << ": " << text << "\n" << pane.dump();
    pane.sendKeys({"q"});
    ASSERT_TRUE(pane.waitForText("status=0")) << name << "\n" << pane.dump();
  }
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

// A log in which every curve shows, each at a height of its own, rising and falling.
std::string everyCurveLog() {
  std::vector<testing::LogRecord> records;
  for (int cycle = 0; cycle < 600; ++cycle) {
    testing::LogRecord record{double(cycle), {}};
    for (int curve = 0; curve < 11; ++curve)
      record.values[std::size_t(curve)] =
          100 + curve * 170 + (cycle % 120 < 60 ? cycle % 60 : 60 - cycle % 60);
    records.push_back(record);
  }
  return testing::logOf(records);
}

constexpr std::string_view vt340Answer = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
constexpr std::string_view vt420Answer = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

// Whether the whole picture has come: the end of a sixel stream, or the last of the texts
// written over symbols.
bool pictureShown(const std::string& written) {
  const std::size_t sixels = written.find("\x1bP");
  return (sixels != std::string::npos && written.find("\x1b\\", sixels) != std::string::npos) ||
         written.find("Y-akse: Mengde") != std::string::npos;
}

struct PseudoTerminalRun {
  std::string written;  // every byte tavostat wrote to its terminal
  int status = -1;
};

// The pseudo-terminal's size: 80 x 25 cells of 8 x 20 pixels unless told.
struct PseudoTerminalSize {
  unsigned short columns = 80;
  unsigned short rows = 25;
  unsigned short widthPixels = 640;
  unsigned short heightPixels = 500;
};

// tavostat in a pseudo-terminal of the test's own with TERM set to `term`. `typed` is asked,
// whenever more came and every tenth of a second, what the terminal sends back (keys,
// answers); the run ends when tavostat does.
PseudoTerminalRun runInPseudoTerminal(const std::string& term,
                                      const std::vector<std::string>& arguments,
                                      const std::function<std::string(const std::string&)>& typed,
                                      PseudoTerminalSize cells = {}) {
  PseudoTerminalRun run;
  winsize size{};
  size.ws_col = cells.columns;
  size.ws_row = cells.rows;
  size.ws_xpixel = cells.widthPixels;
  size.ws_ypixel = cells.heightPixels;
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) return run;
  if (child == 0) {
    ::unsetenv("TMUX");
    ::unsetenv("STY");
    ::setenv("TERM", term.c_str(), 1);
    ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<std::string> all = {testing::tavostatPath};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 100) > 0) {
      char bytes[4096];
      const ssize_t count = ::read(terminal, bytes, sizeof bytes);
      if (count <= 0) break;  // the program ended and closed its side
      run.written.append(bytes, static_cast<std::size_t>(count));
    }
    const std::string reply = typed(run.written);
    if (!reply.empty() && ::write(terminal, reply.data(), reply.size()) < 0) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);  // only a hanging program gets here
      break;
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(terminal);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A terminal that answers the device attributes query with `answer` (none when empty; any
// other answer it gives, to XTSMGRAPHICS, before it) and types q once the picture has come.
std::function<std::string(const std::string&)> answeringTerminal(std::string_view answer) {
  return [answer, answered = false, keySent = false](const std::string& written) mutable {
    std::string reply;
    if (!answered && !answer.empty() && written.find("\x1b[c") != std::string::npos) {
      answered = true;
      reply += answer;
    }
    if (!keySent && pictureShown(written)) {
      keySent = true;
      reply += "q";
    }
    return reply;
  };
}

std::array<int, 3> percentOf(const std::array<int, 3>& rgb) {
  std::array<int, 3> percent{};
  for (std::size_t k = 0; k < 3; ++k)
    percent[k] = static_cast<int>(std::lround(rgb[k] * 100.0 / 255.0));
  return percent;
}

// Every pixel of the sixels painted, with a register that holds the colour of the PNG's pixel
// it shows (to the nearest percent); the PNG's pixels taken by nearest neighbour.
void expectTheColoursOf(const testing::RgbPicture& png, const testing::SixelPicture& sixels) {
  int unpainted = 0;
  int wrong = 0;
  std::string firstWrong;
  std::set<std::array<int, 3>> colours;
  for (int y = 0; y < sixels.height; ++y) {
    for (int x = 0; x < sixels.width; ++x) {
      const std::array<int, 3>& expected =
          png.at(x * png.width / sixels.width, y * png.height / sixels.height);
      colours.insert(expected);
      const int colour = sixels.at(x, y);
      if (colour < 0) {
        ++unpainted;
      } else if (!sixels.registers.contains(colour) ||
                 sixels.registers.at(colour) != percentOf(expected)) {
        if (wrong++ == 0) firstWrong = std::to_string(x) + ", " + std::to_string(y);
      }
    }
  }
  EXPECT_GE(colours.size(), 12U) << "the plot's colours: black, white and the curves'";
  EXPECT_EQ(unpainted, 0);
  EXPECT_EQ(wrong, 0) << "the first at " << firstWrong;
}

class TerminalPlotInAPseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(defaultFontPath)) GTEST_SKIP() << defaultFontPath << " absent";
  }
  TempFolder folder_;
};

TEST_F(TerminalPlotInAPseudoTerminal, TheFormIsAskedOfTheTerminalWhenTheEnvironmentDoesNotSay) {
  const std::string log = folder_.make("stat.log", individualsLog());
  const struct {
    const char* name;
    std::string term;
    std::vector<std::string> options;
    std::string_view answer;
    bool asked;
    bool sixel;
    std::string note;  // on the last row, where the form was asked for
  } cases[] = {
      {"xterm as a VT340", "xterm", {}, vt340Answer, true, true, ""},
      {"xterm as a VT420", "xterm", {}, vt420Answer, true, false, ""},
      {"no answer", "xterm", {}, "", true, false, ""},
      // Sixels need the size the terminal takes, and the device attributes end the wait.
      {"mlterm, known for sixels", "mlterm", {}, "", true, true, ""},
      {"sixels asked for",
       "xterm",
       {"--graphics", "sixel"},
       "",
       true,
       true,
       "Vist som sixel; en annen form: --graphics symbols, kitty eller iterm2"},
      {"symbols asked for",
       "xterm",
       {"--graphics", "symbols"},
       vt340Answer,
       false,
       false,
       "Vist som symbols; en annen form: --graphics sixel, kitty eller iterm2"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--terminal"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(log);
    const PseudoTerminalRun run =
        runInPseudoTerminal(c.term, arguments, answeringTerminal(c.answer));
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.written.find("\x1b[c") != std::string::npos, c.asked) << c.name;
    EXPECT_EQ(testing::decodeSixel(run.written).found, c.sixel) << c.name;
    EXPECT_EQ(run.written.find("Vist som") != std::string::npos, !c.note.empty()) << c.name;
    EXPECT_EQ(run.written.find("\x1b[25;1H\x1b[2K" + c.note) != std::string::npos, !c.note.empty())
        << c.name;
    // The terminal is given back.
    const std::size_t alternate = run.written.find("\x1b[?1049h");
    EXPECT_NE(alternate, std::string::npos) << c.name;
    EXPECT_NE(run.written.find("\x1b[?1049l", alternate), std::string::npos) << c.name;
    EXPECT_NE(run.written.find("\x1b[?25h", alternate), std::string::npos) << c.name;
  }
}

// The terminal is asked how large a sixel picture it takes, before the device attributes, and
// the picture fills what it says, in the monitor's shape: 200 x 70 cells of 6 x 13 pixels.
TEST_F(TerminalPlotInAPseudoTerminal, TheSixelPictureFillsWhatTheTerminalSaysItTakes) {
  const std::string log = folder_.make("stat.log", individualsLog());
  const std::string vt340 = std::string(vt340Answer);
  const struct {
    const char* name;
    std::string answer;
    int width;
    int height;
  } cases[] = {
      {"xterm as a VT340", "\x1b[?2;0;1000;910S" + vt340, 1000, 750},
      {"no size said", vt340, 640, 480},
      {"cannot say", "\x1b[?2;3S" + vt340, 640, 480},
      {"a small limit", "\x1b[?2;0;400;300S" + vt340, 400, 300},
      {"no answer at all", "", 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--terminal", log};
    if (c.answer.empty()) arguments = {"--terminal", "--graphics", "sixel", log};
    const PseudoTerminalRun run =
        runInPseudoTerminal("xterm", arguments, answeringTerminal(c.answer), {200, 70, 1200, 910});
    EXPECT_EQ(run.status, 0) << c.name;
    const std::size_t query = run.written.find("\x1b[?2;1;0S");
    EXPECT_NE(query, std::string::npos) << c.name;
    EXPECT_EQ(run.written.find("\x1b[c"), query + 9) << c.name;
    const testing::SixelPicture picture = testing::decodeSixel(run.written);
    ASSERT_TRUE(picture.found) << c.name;
    // Without any answer, the wait ends at its time limit and the size is today's cap.
    EXPECT_EQ(picture.width, c.width == 0 ? 640 : c.width) << c.name;
    EXPECT_EQ(picture.height, c.height == 0 ? 480 : c.height) << c.name;
  }
}

TEST_F(TerminalPlotInAPseudoTerminal, ALateAnswerIsNoKey) {
  const std::string log = folder_.make("stat.log", individualsLog());
  bool keySent = false;
  std::optional<std::chrono::steady_clock::time_point> answered;
  const PseudoTerminalRun run =
      runInPseudoTerminal("xterm", {"--terminal", log}, [&](const std::string& written) {
        if (!pictureShown(written)) return std::string();
        if (!answered) {
          answered = std::chrono::steady_clock::now();
          return std::string(vt340Answer);
        }
        // Still waiting for a key a while after the answer: it was not taken for one.
        if (!keySent &&
            std::chrono::steady_clock::now() > *answered + std::chrono::milliseconds(500)) {
          keySent = true;
          return std::string("q");
        }
        return std::string();
      });
  EXPECT_TRUE(keySent) << "tavostat ended on the answer";
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(testing::decodeSixel(run.written).found);
}

// The sixels a terminal receives, decoded: the 16 PC colours as the registers, and every pixel
// of the picture, at 640 x 480 in the monitor's shape, in the colour of the PNG's pixel there.
TEST_F(TerminalPlotInAPseudoTerminal, SixelsShowThePngsColoursPixelForPixel) {
  const std::string log = folder_.make("stat.log", everyCurveLog());
  ASSERT_EQ(testing::runScript(testing::tavostatPath + " --png " +
                               testing::shellQuoted(folder_.file("plot.png")) + " " +
                               testing::shellQuoted(log)),
            0);
  const testing::RgbPicture png = testing::readPng(folder_.file("plot.png"));
  ASSERT_EQ(png.width, 640);
  const PseudoTerminalRun run =
      runInPseudoTerminal("xterm", {"--terminal", log}, answeringTerminal(vt340Answer));
  EXPECT_EQ(run.status, 0);
  const testing::SixelPicture sixels = testing::decodeSixel(run.written);
  ASSERT_TRUE(sixels.found);
  ASSERT_EQ(sixels.width, 640);
  ASSERT_EQ(sixels.height, 480);
  expectTheColoursOf(png, sixels);
}

// The screen shows every colour of `png` as xterm makes it of a register's percents: within
// one step of eight bits.
bool screenShowsTheColoursOf(const testing::RgbPicture& png, const std::string& display) {
  const std::set<std::array<int, 3>> shown = testing::screenColours(display);
  const std::set<std::array<int, 3>> wanted(png.pixels.begin(), png.pixels.end());
  for (const std::array<int, 3>& colour : wanted) {
    const bool found = std::any_of(shown.begin(), shown.end(), [&](const std::array<int, 3>& on) {
      for (std::size_t k = 0; k < 3; ++k)
        if (std::abs(on[k] - colour[k]) > 1) return false;
      return true;
    });
    if (!found) return false;
  }
  return true;
}

// tavostat in a real xterm as a VT340 of `columns` x `rows` cells of 6 x 13 pixels, on an X
// server of the test's own. Its TERM, "xterm", tells nothing of sixels, so xterm's answer to
// the device attributes query decides, and its answer to XTSMGRAPHICS how large the picture
// may be: as large as its window, up to 1000 x 1000. script(1) between them keeps every byte
// xterm is sent; xwd reads back what it shows.
class TerminalPlotInXterm : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(TerminalPlotInXterm, AsAVt340ItIsAskedForSixelsAndShowsThePngsColours) {
  for (const char* tool : {"xterm", "Xvfb", "xdotool", "script", "xwd"}) {
    if (!testing::commandExists(tool))
      GTEST_SKIP() << tool << " is not installed; make test installs the packages it needs";
  }
  if (!std::filesystem::exists(defaultFontPath)) GTEST_SKIP() << defaultFontPath << " absent";
  const auto [columns, rows] = GetParam();
  TempFolder folder;
  folder.make("stat.log", everyCurveLog());
  ASSERT_EQ(testing::runScript("cd " + testing::shellQuoted(folder.path().string()) + " && " +
                               testing::tavostatPath + " --png plot.png stat.log"),
            0);
  const testing::RgbPicture png = testing::readPng(folder.file("plot.png"));
  folder.make("run.sh", testing::withoutLeakCheck + testing::shellQuoted(tavostatPath) +
                            " --terminal stat.log\necho $? > status\n");
  // A screen that holds the whole window.
  const testing::VirtualDisplay display("1600x1200x24");
  if (display.display().empty()) GTEST_SKIP() << "Xvfb did not start";
  const pid_t xterm = ::fork();
  ASSERT_GE(xterm, 0);
  if (xterm == 0) {
    if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
    ::setenv("DISPLAY", display.display().c_str(), 1);
    ::unsetenv("TMUX");
    ::unsetenv("STY");
    const std::string geometry = std::to_string(columns) + "x" + std::to_string(rows);
    ::execlp("xterm", "xterm", "-ti", "vt340", "-fn", "6x13", "-geometry", geometry.c_str(), "-e",
             "script", "-qfc", "sh run.sh", "typescript", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto sent = [&] { return TempFolder::contents(folder.file("typescript")); };
  EXPECT_TRUE(testing::eventually([&] { return pictureShown(sent()); })) << sent().size();
  EXPECT_NE(sent().find("\x1b[?2;1;0S\x1b[c"), std::string::npos) << "the queries";
  const testing::SixelPicture sixels = testing::decodeSixel(sent());
  EXPECT_TRUE(sixels.found);
  // The screen above the last row in the monitor's shape, within the 1000 x 1000 xterm takes.
  const int width = std::min({1000, columns * 6, (rows - 1) * 13 * 4 / 3});
  EXPECT_EQ(sixels.width, width);
  EXPECT_EQ(sixels.height, width * 3 / 4);
  if (sixels.found) expectTheColoursOf(png, sixels);
  EXPECT_TRUE(testing::eventually([&] { return screenShowsTheColoursOf(png, display.display()); }));
  // The key goes to xterm's window as a user's would (xterm ignores keys sent to it directly).
  testing::runScript("DISPLAY=" + display.display() +
                     " xdotool search --class xterm windowfocus key q >/dev/null 2>&1");
  EXPECT_TRUE(testing::eventually([&] { return folder.exists("status"); }));
  EXPECT_EQ(folder.exists("status") ? folder.read("status") : "", "0\n");
  if (!testing::eventually([&] { return ::waitpid(xterm, nullptr, WNOHANG) == xterm; })) {
    ::kill(xterm, SIGKILL);
    ::waitpid(xterm, nullptr, 0);
  }
}

// 120 x 50 cells hold a picture larger than 640 x 480; 200 x 70 one as wide as xterm takes.
INSTANTIATE_TEST_SUITE_P(Sizes, TerminalPlotInXterm,
                         ::testing::Values(std::pair{120, 50}, std::pair{200, 70}),
                         [](const auto& size) {
                           return std::to_string(size.param.first) + "x" +
                                  std::to_string(size.param.second);
                         });

}  // namespace
}  // namespace tavo
