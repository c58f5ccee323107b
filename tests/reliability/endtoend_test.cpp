// The whole suite as a user meets it, in one real terminal: tavoedit draws and saves a map,
// tavodyr writes a cell file, tavo loads the map, places the cell, logs statistics while the
// cells spread, saves its world and quits; a second tavo loads the save and goes on; tavostat
// plots the log to a PNG file. The test checks the screens on the way and the files left.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>

#include "simulator/core/statusimage.h"
#include "tests/reliability/programs.h"

namespace tavo::reliability {
namespace {

namespace fs = std::filesystem;

const std::string menuLine =
    "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";

// The number after `label` on row 24, or -1 while the row shows none.
long numberAfter(TmuxPane& pane, const std::string& label) {
  const std::string row = pane.row(24);
  const std::size_t at = row.find(label);
  if (at == std::string::npos) return -1;
  return std::atol(row.c_str() + at + label.size());
}

// The largest count of individuals in the whole records of a log that is still being written.
long mostIndividuals(const std::string& log) {
  long most = 0;
  std::size_t line = 0;
  for (std::size_t at = 0, end = log.find("\r\n"); end != std::string::npos;
       at = end + 2, end = log.find("\r\n", at)) {
    if (line++ % 12 == 1) most = std::max(most, std::atol(log.c_str() + at));
  }
  return most;
}

std::uint32_t bigEndianAt(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k)
    value = value << 8 | static_cast<std::uint8_t>(bytes[offset + k]);
  return value;
}

TEST(EndToEnd, MapCellSimulationSaveLoadAndPlot) {
  TempFolder scratch;
  TmuxPane pane(scratch.path(), "exec sleep 600");
  pane.allowWaitsOf(longDeadline);
  const std::string environment = "cd " + shellQuoted(scratch.path().string()) +
                                  " && export LC_ALL=C.UTF-8 TERM=xterm-256color && ";

  // tavoedit: two rows of 3 over a map of 1, saved with Tab.
  const std::string map = std::string(160, '3') + std::string(1680, '1');
  pane.respawn(environment + finishedScript(shellQuoted(program("tavoedit"))));
  ASSERT_TRUE(pane.waitForRow(25, "KARTTEGNER - TAB = Lagre            Enter = Hente fil."))
      << pane.dump();
  pane.sendText(map);
  ASSERT_TRUE(pane.waitForRow(24, "Posisjon:  1840")) << pane.dump();
  EXPECT_EQ(pane.row(1), std::string(80, '3'));
  EXPECT_EQ(pane.row(23), std::string(80, '1'));
  pane.sendKeys({"Tab"});
  ASSERT_TRUE(pane.waitForRowStart(1, "Navn p\xC3\xA5 fil som skal lagres:")) << pane.dump();
  pane.sendText("kart.txt");
  pane.sendKeys({"Enter"});
  ASSERT_TRUE(eventually(
      [&] { return fs::exists(scratch / "kart.txt") && pane.row(1) == std::string(80, '3'); },
      longDeadline))
      << pane.dump();
  EXPECT_EQ(pane.row(25), "") << "the help line is gone after the first save";
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
  EXPECT_EQ(exitStatus(scratch.path()), 0);
  EXPECT_EQ(fileText(scratch / "kart.txt"), map);
  fs::remove(scratch / "exit.txt");

  // tavodyr: the twenty genes piped in.
  // A slow grass that never dies by chance and lives on terrains 1 to 3.
  const int genes[] = {0, 2, 2, 2, 0, 0, 0, 0, 1, 6, 1, 1, 15, 1, 1, 1, 15, 15, 15, 15};
  std::string replies = "celle.cel\n";
  std::string cell;
  for (const int gene : genes) {
    replies += std::to_string(gene) + "\n";
    cell += static_cast<char>(gene);
  }
  const CommandResult designer =
      runCommand("cd " + shellQuoted(scratch.path().string()) + " && printf %s " +
                 shellQuoted(replies) + " | LC_ALL=C.UTF-8 " + shellQuoted(program("tavodyr")));
  EXPECT_EQ(designer.status, 0) << designer.output;
  EXPECT_NE(designer.output.find("TAVO Celledesigner."), std::string::npos) << designer.output;
  EXPECT_NE(designer.output.find(" 20 ? 15\n"), std::string::npos) << designer.output;
  EXPECT_EQ(fileText(scratch / "celle.cel"), cell);

  // tavo: K, the cell in the middle of the map, S, F; cycles until the cells have spread.
  pane.respawn(environment + finishedScript(shellQuoted(program("tavo"))));
  ASSERT_TRUE(pane.waitForRow(24, menuLine)) << pane.dump();
  ASSERT_NO_FATAL_FAILURE(answer(pane, "k", "Filnavn:", "kart.txt"));
  ASSERT_TRUE(pane.waitForRow(1, "")) << pane.dump();
  for (int k = 0; k < 11; ++k) pane.sendKeys({"Down"});
  for (int k = 0; k < 39; ++k) pane.sendKeys({"Right"});
  ASSERT_NO_FATAL_FAILURE(answer(pane, "c", "Filnavn:", "celle.cel"));
  ASSERT_TRUE(eventually([&] { return !pane.row(12).empty(); }, longDeadline))
      << "the cell is drawn" << pane.dump();
  ASSERT_NO_FATAL_FAILURE(answer(pane, "s", "Statistikkfil:", "logg.txt"));
  ASSERT_TRUE(eventually([&] { return fs::exists(scratch / "logg.txt") && pane.row(1).empty(); },
                         longDeadline))
      << pane.dump();
  pane.sendText("f");
  ASSERT_TRUE(pane.waitForRowStart(24, "Syklus nr.")) << pane.dump();
  EXPECT_TRUE(eventually(
      [&] {
        return numberAfter(pane, "Antall individer:") >= 0 && numberAfter(pane, "Arter:") >= 0;
      },
      longDeadline))
      << "the status line names the species while statistics are on" << pane.dump();
  // The cycles run faster than a screen can be read: the log tells when the cells have spread.
  ASSERT_TRUE(eventually([&] { return mostIndividuals(fileText(scratch / "logg.txt")) >= 20; },
                         longDeadline))
      << pane.dump();

  // F1 opens the console at the end of the cycle; L saves, Esc ends the run.
  pane.sendKeys({"F1"});
  ASSERT_TRUE(pane.waitForRow(24, menuLine)) << pane.dump();
  ASSERT_NO_FATAL_FAILURE(answer(pane, "l", "Filnavn:", "status.sav"));
  ASSERT_TRUE(eventually(
      [&] { return fs::exists(scratch / "status.sav") && !pane.rowStartsWith(1, "Lagrer"); },
      longDeadline))
      << pane.dump();
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
  EXPECT_EQ(exitStatus(scratch.path()), 0);
  fs::remove(scratch / "exit.txt");

  const std::string status = fileText(scratch / "status.sav");
  ASSERT_EQ(status.size(), std::size_t(statusFileLength));
  const auto saved = decodeStatus(testing::bytesOf(status));
  ASSERT_TRUE(saved.has_value());
  // Cells that starve leave their own terrain behind, so the map is the drawn one no longer.
  ASSERT_EQ(saved->map.size(), map.size());
  EXPECT_EQ(saved->map.find_first_not_of("01234567"), std::string::npos) << saved->map;
  EXPECT_GE(saved->cycleNumber, 2.0);
  int living = 0;
  for (const GeneRecord& record : saved->genes) living += record != GeneRecord{} ? 1 : 0;
  EXPECT_GE(living, 1) << "the save holds the living cells";

  // A second tavo: H, F; the cycles go on from the saved cycle number.
  pane.respawn(environment + finishedScript(shellQuoted(program("tavo"))));
  ASSERT_TRUE(pane.waitForRow(24, menuLine)) << pane.dump();
  ASSERT_NO_FATAL_FAILURE(answer(pane, "h", "Filnavn:", "status.sav"));
  ASSERT_TRUE(eventually([&] { return !pane.row(12).empty(); }, longDeadline))
      << "the loaded cells are drawn" << pane.dump();
  pane.sendText("f");
  ASSERT_TRUE(pane.waitForRowStart(24, "Syklus nr.")) << pane.dump();
  EXPECT_GE(numberAfter(pane, "Syklus nr."), static_cast<long>(saved->cycleNumber)) << pane.dump();
  pane.sendKeys({"F1"});
  ASSERT_TRUE(pane.waitForRow(24, menuLine)) << pane.dump();
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(waitForExit(scratch.path())) << pane.dump();
  EXPECT_EQ(exitStatus(scratch.path()), 0);

  // The log: whole twelve-line records, each line a number text and CR LF.
  const std::string log = fileText(scratch / "logg.txt");
  std::size_t lines = 0;
  for (std::size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2))
    ++lines;
  ASSERT_GE(lines, 12u);
  EXPECT_EQ(lines % 12, 0u);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");

  // tavostat plots it.
  const CommandResult plot =
      runCommand("cd " + shellQuoted(scratch.path().string()) + " && " +
                 shellQuoted(program("tavostat")) + " --png plott.png logg.txt 2>&1");
  EXPECT_EQ(plot.status, 0) << plot.output;
  const std::string png = fileText(scratch / "plott.png");
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(bigEndianAt(png, 16), 640u);
  EXPECT_EQ(bigEndianAt(png, 20), 350u);

  for (const auto& entry : fs::directory_iterator(scratch.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind(".tavo-save-", 0), std::string::npos)
        << "temporary file left";
  }
}

}  // namespace
}  // namespace tavo::reliability
