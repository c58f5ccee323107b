#include "plotter/muller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plotter/graphics/framebuffer.h"
#include "plotter/options.h"
#include "tests/plotter/plottesting.h"
#include "tests/plotter/runprogram.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::TempFolder;

// Two founders of 100 cells each, at two cycles. Founder 1 holds 50 of its own and clade 2
// the other 50, nested in the middle of its band; founder 5 holds its 100 alone.
const std::string twoFounders =
    "cycle,taxon,ancestor,root,cells\n"
    "10,1,,1,50\n10,2,1,1,50\n10,5,,5,100\n"
    "20,1,,1,50\n20,2,1,1,50\n20,5,,5,100\n";

PlotEnd drawn(Framebuffer& frame, const std::string& text) {
  TempFolder folder;
  folder.make("a.csv", text);
  return drawMullerFile(frame, testing::codeFont(), folder.file("a.csv"), PlotDisplay{});
}

TEST(Muller, EachCladeIsABandOfItsShareNestedInItsAncestor) {
  Framebuffer frame;
  ASSERT_EQ(drawn(frame, twoFounders), PlotEnd::finished);
  // 251 rows: founder 1 from y 50 to 174, clade 2 from 81 to 143 inside it, founder 5 from
  // 175 to 300. Roots are dark (green for the first, blue for the second), a step of depth
  // dithered with the light shade of the hue.
  const struct {
    int y;
    int even;  // the colour where x + y is even
    int odd;
    const char* what;
  } rows[] = {
      {50, 2, 2, "founder 1's top"},          {80, 2, 2, "founder 1 above clade 2"},
      {81, 2, 10, "clade 2's top"},           {143, 2, 10, "clade 2's bottom"},
      {144, 2, 2, "founder 1 below clade 2"}, {174, 2, 2, "founder 1's bottom"},
      {175, 1, 1, "founder 5's top"},         {300, 1, 1, "founder 5's bottom"},
  };
  for (const int x : {10, 320, 630}) {
    for (const auto& row : rows) {
      const int colour = ((x + row.y) & 1) == 0 ? row.even : row.odd;
      EXPECT_EQ(frame.pixel(x, row.y), colour) << row.what << " at x " << x;
    }
  }
  EXPECT_EQ(frame.pixel(631, 120), 0) << "right of the plot";
  EXPECT_EQ(frame.pixel(9, 120), 15) << "the vertical axis";
  EXPECT_EQ(frame.pixel(320, 301), 15) << "the cycle axis";
  const Font font = testing::codeFont();
  EXPECT_EQ(testing::rowText(frame, font, 3), "Syklus fra: 10  til: 20  Klader: 3  R\x9btter: 2");
  EXPECT_EQ(testing::rowText(frame, font, 23).substr(0, 2), "10");
  EXPECT_EQ(testing::rowText(frame, font, 24), "R\x9btter: \xdb 1 \xdb 5");
  EXPECT_EQ(testing::rowText(frame, font, 25), "St\x9brst andel: \xdb 2 25%");
  EXPECT_EQ(testing::rowColours(frame, 24, 15), "777777772777177");
}

TEST(Muller, AColumnShowsTheLastCycleAtOrBeforeItsPlace) {
  // Founder 1 alone until cycle 100, then founder 5 alone: the left half of the axis is
  // founder 1's, the right half from the middle on founder 5's.
  Framebuffer frame;
  ASSERT_EQ(drawn(frame, "cycle,taxon,ancestor,root,cells\n0,1,,1,7\n100,5,,5,9\n200,5,,5,9\n"),
            PlotEnd::finished);
  // Founder 5 has more cells over the shown cycles: it is the first hue.
  EXPECT_EQ(frame.pixel(10, 150), 1);
  EXPECT_EQ(frame.pixel(319, 150), 1);
  EXPECT_EQ(frame.pixel(320, 150), 2);
  EXPECT_EQ(frame.pixel(630, 150), 2);
}

TEST(Muller, ACladeWhoseAncestorsHadNoRowNestsInItsRoot) {
  // Clade 9's ancestors never had a row; its root, which has none either, holds it.
  Framebuffer frame;
  ASSERT_EQ(drawn(frame, "cycle,taxon,ancestor,root,cells\n5,9,,3,10\n"), PlotEnd::finished);
  EXPECT_EQ(frame.pixel(10, 50), 2);
  EXPECT_EQ(frame.pixel(11, 50), 10) << "a step below the root";
}

TEST(Muller, WhatIsNoAbundanceFileIsSaid) {
  const char* const cases[] = {
      "",
      "cycle,individuals\n1,2\n",
      "cycle,taxon,ancestor,root,cells\n1,2,3,1,5\n",           // an ancestor after its taxon
      "cycle,taxon,ancestor,root,cells\n1,2,,1\n",              // a field missing
      "cycle,taxon,ancestor,root,cells\n1,2,,1,5,6\n",          // a field too many
      "cycle,taxon,ancestor,root,cells\n5,2,,2,5\n4,2,,2,5\n",  // cycles going back
      "cycle,taxon,ancestor,root,cells\n1,x,,1,5\n",
  };
  for (const char* text : cases) {
    Framebuffer frame;
    EXPECT_THROW(drawn(frame, text), NotAnAbundanceFile) << text;
  }
  // An incomplete last line, as a running run leaves it, is not read.
  Framebuffer frame;
  EXPECT_EQ(drawn(frame, "cycle,taxon,ancestor,root,cells\n1,1,,1,5\n6,1,,1"), PlotEnd::finished);
}

TEST(Muller, F1WhileDrawingEndsThePlot) {
  TempFolder folder;
  folder.make("a.csv", twoFounders);
  Framebuffer frame;
  PlotDisplay display;
  display.f1Pressed = [] { return true; };
  EXPECT_EQ(drawMullerFile(frame, testing::codeFont(), folder.file("a.csv"), display),
            PlotEnd::interrupted);
}

TEST(Muller, TheOptionsNameTheFileAndTheForm) {
  const struct {
    std::vector<std::string> arguments;
    TavostatForm form;
  } cases[] = {
      {{"--muller", "a.csv"}, TavostatForm::shownLog},
      {{"--muller", "a.csv", "--png", "out.png"}, TavostatForm::png},
      {{"--terminal", "--graphics", "sixel", "--muller", "a.csv"}, TavostatForm::terminal},
  };
  for (const auto& c : cases) {
    const auto parsed = parseTavostatArguments(c.arguments);
    const auto* options = std::get_if<TavostatOptions>(&parsed);
    ASSERT_NE(options, nullptr) << c.arguments.back();
    EXPECT_EQ(options->form, c.form) << c.arguments.back();
    EXPECT_TRUE(options->muller);
    EXPECT_EQ(options->log, "a.csv");
  }
  const std::vector<std::string> refused[] = {
      {"--muller", "a.csv", "stat.log"},
      {"--muller", "a.csv", "--csv", "out.csv"},
      {"--muller", "a.csv", "--fit"},
      {"--muller", ""},
      {"--muller"},
  };
  for (const auto& arguments : refused) {
    const auto parsed = parseTavostatArguments(arguments);
    EXPECT_NE(std::get_if<std::string>(&parsed), nullptr) << arguments.size();
  }
}

TEST(Muller, TavostatWritesThePngAndRefusesALog) {
  if (!std::filesystem::exists(defaultFontPath)) GTEST_SKIP() << defaultFontPath << " absent";
  TempFolder folder;
  folder.make("a.csv", twoFounders);
  folder.make("stat.log", testing::logOf({testing::speciesAt(5, 10)}));
  const std::string run = "cd " + folder.file("") + " && " + testing::tavostatPath;
  ASSERT_EQ(testing::runScript(run + " --muller a.csv --png out.png </dev/null 2>err.txt"), 0);
  EXPECT_GT(TempFolder::contents(folder.file("out.png")).size(), 100u);
  EXPECT_EQ(testing::runScript(run + " --muller stat.log --png log.png </dev/null 2>err.txt"), 1);
  EXPECT_EQ(TempFolder::contents(folder.file("err.txt")),
            "tavostat: stat.log: not an abundance file (tavo batch --abundance)\n");
  EXPECT_FALSE(std::filesystem::exists(folder.file("log.png")));
}

}  // namespace
}  // namespace tavo
