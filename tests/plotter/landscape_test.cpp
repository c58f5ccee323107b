/*
 * Follows a table of mutants from CSV text to the screen. One small table, with a row for each
 * class that a measurement can give, is parsed by landscapeOfTable, drawn into a Framebuffer by
 * drawLandscape and finally shown by the real program in a tmux pane. Other tests cover the tables
 * that must be refused, with a reason, and the command line options that select this picture. The
 * terminal test needs tmux and the default font and is skipped without them.
 */
#include "plotter/landscape.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plotter/options.h"
#include "tests/plotter/plottesting.h"
#include "tests/plotter/runprogram.h"
#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo {
namespace {

const std::string header =
    "gene,value,genome,reachable,s,s_low,s_high,share,p_fix,censored,survival\n";
// Two hex digits for each of 20 genes, while the tables give values in decimal: the tenth pair is
// 28, so gene 10 has the value 40 of its own.
const std::string gress = "0002020000000000012803020f05080f0f0f0f0f";

// The control, then one mutant of each class, and one never born as itself.
std::string smallTable() {
  // Gene 0 with value 0 marks the control, whose genome tells which values are gress's own. The
  // classes follow the interval s_low to s_high: 0.002 to 0.004 lies above 0 and is better, -0.001
  // to 0.0012 spans 0 and is neutral, and the two strongest classes lie wholly beyond 0.01 or
  // -0.01. The unmeasured row leaves all three fields empty. In the last row the reachable column
  // holds something other than yes.
  return header + "0,0," + gress + ",yes,0.0001,-0.001,0.001,0.5,0,0,1\n" +
         "10,90,x,yes,0.013,0.012,0.014,1,1,0,1\n" +      // much better
         "10,50,x,yes,0.003,0.002,0.004,1,1,0,1\n" +      // better
         "13,3,x,yes,0.0002,-0.001,0.0012,0.5,0,0,1\n" +  // neutral
         "10,30,x,yes,-0.004,-0.005,-0.003,0,0,0,0\n" +   // worse
         "11,90,x,yes,-0.03,-0.04,-0.02,0,0,0,0\n" +      // much worse
         "9,45,x,yes,,,,0,0,5,0\n" +                      // unmeasured
         "3,1,x,3=0,0.0001,-0.001,0.001,0.5,0,0,1\n";     // neutral, never born as itself
}

TEST(Landscape, EachMutantInItsClass) {
  const LandscapeRead read = landscapeOfTable(smallTable());
  ASSERT_TRUE(read.landscape) << read.reason;
  const Landscape& landscape = *read.landscape;
  // Genes count from 1 but values from 0, so only the gene is shifted.
  const auto at = [&](int gene, int value) {
    return landscape.cells[std::size_t(gene - 1)][std::size_t(value)];
  };
  struct Case {
    const char* name;
    int gene;
    int value;
    LandscapeClass kind;
    bool unreachable;
  };
  // Own values come from the control's genome and have no row in the table. Being unreachable is
  // kept apart from the class: gene 3 with value 1 is neutral and unreachable at once.
  const std::vector<Case> cases = {
      {"much better", 10, 90, LandscapeClass::muchBetter, false},
      {"better", 10, 50, LandscapeClass::better, false},
      {"neutral", 13, 3, LandscapeClass::neutral, false},
      {"worse", 10, 30, LandscapeClass::worse, false},
      {"much worse", 11, 90, LandscapeClass::muchWorse, false},
      {"unmeasured", 9, 45, LandscapeClass::unmeasured, false},
      {"never born as itself", 3, 1, LandscapeClass::neutral, true},
      {"gress's own gene 10", 10, 40, LandscapeClass::own, false},
      {"gress's own gene 2, outside its range", 2, 2, LandscapeClass::own, false},
      {"not in the table", 10, 60, LandscapeClass::none, false},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(at(each.gene, each.value).kind, each.kind) << each.name;
    EXPECT_EQ(at(each.gene, each.value).unreachable, each.unreachable) << each.name;
  }
}

TEST(Landscape, TablesThatAreNoScanAreRefused) {
  struct Case {
    const char* name;
    std::string table;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"a log's CSV", "cycle,individuals\n1,2\n", "no column 'gene'"},
      {"no control row", header + "10,90,x,yes,0.01,0.01,0.02,1,1,0,1\n", "no control row"},
      {"pairs", "gene,value,gene2,value2,genome,reachable,s,s_low,s_high\n", "pairs"},
      {"a short row", header + "0,0," + gress + ",yes\n", "line 2"},
  };
  for (const Case& each : cases) {
    // A refused table gives an empty landscape and a reason, not an exception.
    const LandscapeRead read = landscapeOfTable(each.table);
    EXPECT_FALSE(read.landscape) << each.name;
    EXPECT_NE(read.reason.find(each.reason), std::string::npos) << each.name << ": " << read.reason;
  }
}

TEST(Landscape, CellsTakeTheirClassColours) {
  const LandscapeRead read = landscapeOfTable(smallTable());
  ASSERT_TRUE(read.landscape);
  Framebuffer frame;
  drawLandscape(frame, testing::codeFont(), *read.landscape);
  struct Case {
    const char* name;
    int gene;
    int value;
    int colour;
  };
  const std::vector<Case> cases = {
      {"much better", 10, 90, 10}, {"better", 10, 50, 2},     {"neutral", 13, 3, 8},
      {"worse", 10, 30, 12},       {"much worse", 11, 90, 4}, {"unmeasured", 9, 45, 5},
      {"own value", 10, 40, 15},   {"no mutant", 10, 60, 0},
  };
  for (const Case& each : cases) {
    // The probe sits near the cell's top left corner, clear of the mark that may cross its middle.
    EXPECT_EQ(frame.pixel(cellLeftOf(each.value) + 1, cellTopOf(each.gene) + 2), each.colour)
        << each.name;
  }
  // The mark of a mutant never born as itself: black across the middle of its cell.
  EXPECT_EQ(frame.pixel(cellLeftOf(1) + 2, cellTopOf(3) + 6), 0);
  // The same cell higher up keeps the grey of its neutral class, so the mark does not replace the
  // colour.
  EXPECT_EQ(frame.pixel(cellLeftOf(1) + 1, cellTopOf(3) + 2), 8);
  // The genes are labelled down the left edge.
  EXPECT_EQ(testing::rowText(frame, testing::codeFont(), 11).substr(0, 2), "10");
}

TEST(Landscape, TheCommandLineTakesATableAndAPngOrTheTerminal) {
  const auto parsed = parseTavostatArguments({"--landscape", "m.csv", "--png", "o.png"});
  // The parser returns either options or a string with the complaint; get_if gives null for the
  // latter, so the assertion must come before any field is read.
  const auto* options = std::get_if<TavostatOptions>(&parsed);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->form, TavostatForm::png);
  EXPECT_TRUE(options->landscape);
  // The table's path travels in the same field as a log's.
  EXPECT_EQ(options->log, "m.csv");
  EXPECT_EQ(options->output, "o.png");
  const auto inTerminal =
      parseTavostatArguments({"--landscape", "m.csv", "--terminal", "--graphics", "symbols"});
  const auto* terminal = std::get_if<TavostatOptions>(&inTerminal);
  ASSERT_TRUE(terminal);
  EXPECT_EQ(terminal->form, TavostatForm::terminal);
  EXPECT_TRUE(terminal->landscape);
  // In turn: no form of output, two forms at once, a log besides the table, and CSV output, which
  // does not go with a landscape.
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"--landscape", "m.csv"},
        std::vector<std::string>{"--landscape", "m.csv", "--terminal", "--png", "o.png"},
        std::vector<std::string>{"--landscape", "m.csv", "--png", "o.png", "stat.log"},
        std::vector<std::string>{"--landscape", "m.csv", "--csv", "o.csv"}}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(parseTavostatArguments(refused)))
        << refused.size() << " arguments";
  }
}

// In a real terminal (tmux: symbols), the picture with its texts written as text where they
// stand in it, several on one row: the value labels and the legend.
TEST(Landscape, TheTerminalShowsItWithItsTextsUntilAKey) {
  if (!testing::commandExists("tmux")) GTEST_SKIP() << "tmux is not installed";
  if (!std::filesystem::exists(defaultFontPath)) GTEST_SKIP() << defaultFontPath << " absent";
  testing::TempFolder folder;
  folder.make("m.csv", smallTable());
  // The echo prints the exit status once the program has ended, so the test can see both that it
  // stopped and that it succeeded.
  testing::TmuxPane pane(folder.path(),
                         testing::withoutLeakCheck + testing::tavostatPath +
                             " --landscape m.csv --terminal; echo status=$?",
                         "xterm-256color", {120, 40});
  // The dump is taken only when this text has appeared; an earlier one could catch a half-drawn
  // screen.
  ASSERT_TRUE(pane.waitForText("intervall 95 %")) << pane.dump();
  const std::string screen = pane.dump();
  // The labels are Norwegian, with a decimal comma, and the escapes stand for "ø" and "å". The
  // title must carry the control's genome.
  for (const char* text : {"Mutanter av 0002020000000000012803020f05080f0f0f0f0f, s per syklus",
                           "s over 0,01", "over 0", "n\u00f8ytral", "under 0", "s under -0,01",
                           "ikke m\u00e5lt", "egen verdi", "f\u00f8des aldri", "25", "100", "20"})
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  EXPECT_TRUE(pane.onAlternateScreen());
  pane.sendKeys({"q"});
  ASSERT_TRUE(pane.waitForText("status=0")) << pane.dump();
  // The program has to leave the alternate screen on its way out, or the user's shell would stay
  // hidden behind the picture.
  EXPECT_FALSE(pane.onAlternateScreen());
}

}  // namespace
}  // namespace tavo
