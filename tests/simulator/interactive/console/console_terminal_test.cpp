// The road of one cell in a real terminal: tavo in a detached 80 x 25 tmux pane on a tmux
// server of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shared/numbers.h"
#include "simulator/core/statusimage.h"
#include "tests/simulator/interactive/console/consoletest.h"
#include "tests/support/loglines.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {
namespace {

const std::string menuLine =
    "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";

bool startsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// The cell designer writes the cell when it is there; otherwise the test writes the same bytes.
void makeCell(const std::filesystem::path& folder) {
  const std::string genes[] = {"0", "2", "2",  "0", "0", "0",  "0",  "0",  "1",  "40",
                               "3", "2", "15", "5", "8", "15", "15", "15", "15", "15"};
  const std::string designer = std::string(TAVO_BIN_DIR) + "/tavodyr";
  if (std::filesystem::exists(designer)) {
    std::string replies = "celle.cel\n";
    for (const std::string& gene : genes) replies += gene + "\n";
    commandOutput("cd " + shellQuoted(folder.string()) + " && printf %s " + shellQuoted(replies) +
                  " | " + shellQuoted(designer) + " >/dev/null");
  } else {
    std::string bytes;
    for (const std::string& gene : genes) bytes += static_cast<char>(std::stoi(gene));
    writeFile(folder / "celle.cel", bytes);
  }
}

TEST(ConsoleTerminal, TheRoadOfOneCell) {
  TempFolder folder{MakeCurrent::yes};
  makeCell(folder.path());
  ASSERT_EQ(fileText("celle.cel").size(), 20u);
  const std::string tavo = std::string(TAVO_BIN_DIR) + "/tavo";
  TmuxPane pane(folder.path(),
                shellQuoted(tavo) + "\necho $? > status.tmp\nmv status.tmp status.txt\n", "xterm");

  ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; })) << pane.row(24);
  // Into the middle of the map, place the cell there, switch statistics on, continue.
  for (int k = 0; k < 11; ++k) pane.sendKeys({"Down"});
  for (int k = 0; k < 39; ++k) pane.sendKeys({"Right"});
  pane.sendText("c");
  ASSERT_TRUE(eventually([&] { return startsWith(pane.row(1), "Filnavn:"); })) << pane.row(1);
  pane.sendText("celle.cel");
  pane.sendKeys({"Enter"});
  ASSERT_TRUE(eventually([&] { return !pane.row(12).empty(); })) << pane.row(12);
  pane.sendText("s");
  ASSERT_TRUE(eventually([&] { return startsWith(pane.row(1), "Statistikkfil:"); })) << pane.row(1);
  pane.sendText("logg.txt");
  pane.sendKeys({"Enter"});
  ASSERT_TRUE(
      eventually([&] { return std::filesystem::exists("logg.txt") && pane.row(1).empty(); }));
  pane.sendText("f");
  ASSERT_TRUE(eventually([&] { return startsWith(pane.row(24), "Syklus nr."); })) << pane.row(24);
  ASSERT_TRUE(eventually([&] { return pane.row(24).find("Arter:") != std::string::npos; }))
      << pane.row(24);

  // F1 during the cycles: the console opens again once the running cycle has ended.
  pane.sendKeys({"F1"});
  ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; })) << pane.row(24);
  pane.sendText("l");
  ASSERT_TRUE(eventually([&] { return startsWith(pane.row(1), "Filnavn:"); })) << pane.row(1);
  pane.sendText("status.sav");
  pane.sendKeys({"Enter"});
  // The save appears under its name only when it is whole; row 1 then shows the map again.
  ASSERT_TRUE(eventually([&] {
    return std::filesystem::exists("status.sav") && !startsWith(pane.row(1), "Lagrer") &&
           !startsWith(pane.row(1), "Filnavn");
  })) << pane.row(1);
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists("status.txt"); }));
  EXPECT_EQ(fileText("status.txt"), "0\n");

  // The log holds whole twelve-line records of consecutive cycles, the first one numbered 2.
  const std::string log = fileText("logg.txt");
  ASSERT_FALSE(log.empty());
  const std::optional<std::vector<std::string>> split = logLines(log);
  ASSERT_TRUE(split.has_value()) << "the log ends with CR LF";
  const std::vector<std::string>& lines = *split;
  ASSERT_EQ(lines.size() % 12, 0u);
  for (std::size_t i = 0; i < lines.size(); i += 12) {
    const std::size_t record = i / 12;
    EXPECT_EQ(readLogLine(lines[i]), 2.0 + double(record)) << "record " << record + 1;
    EXPECT_EQ(lines[i + 2], " 10 ");
  }
  // The save after the last cycle holds the cycle number the next record would carry.
  const std::string saved = fileText("status.sav");
  ASSERT_EQ(saved.size(), std::size_t(statusFileLength));
  const auto world =
      decodeStatus(std::span(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()));
  ASSERT_TRUE(world.has_value());
  const std::size_t records = lines.size() / 12;
  EXPECT_EQ(world->cycleNumber, 1.0 + double(records));
}

}  // namespace
}  // namespace tavo::testing
