/*
 * Checks the S command, which switches the statistics log on and off, and the error report shown
 * when a command fails. A log is named at the top row, then runCycle appends one record to it for
 * each cycle while it is on. The fixture keeps one sim through a case, so a second S depends on
 * the first: with statistics on it switches off, with them off it asks for a name. The flag
 * sim.statistics.on and the open writer must agree after each step.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "simulator/interactive/console/statistics.h"
#include "simulator/interactive/cycle.h"
#include "simulator/interactive/failurereport.h"
#include "tests/simulator/interactive/console/consoletest.h"

namespace tavo::testing {
namespace {

class StatisticsTest : public ConsoleTest {
 protected:
  // Sets the place the console remembers, not the screen's own cursor; the next opening moves the
  // screen's cursor there.
  void cursorAt(int r, int c) {
    sim.console.cursorRow = r;
    sim.console.cursorColumn = c;
  }
};

// The record the census appends after the first cycle of an empty world on the start-up map.
const std::string firstRecord =
    " 2 \r\n 0 \r\n 10 \r\n 0 \r\n 1840 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";

TEST_F(StatisticsTest, SwitchingOnANewNameMakesAnEmptyLogThatTheNextCycleWrites) {
  typeInConsole({std::string("s")});
  EXPECT_EQ(row(1), "Statistikkfil:");
  // The prompt has 14 characters and a space follows it, so typing starts in column 16.
  EXPECT_EQ(cursor(), std::make_pair(1, 16));
  cursorAt(4, 5);
  runConsole({std::string("Slogg.txt") + enter, std::string("f")});
  EXPECT_TRUE(sim.statistics.on);
  EXPECT_TRUE(sim.statistics.writer.isOpen());
  EXPECT_EQ(fileText("logg.txt"), "") << "nothing is written when the log opens";
  // The cycle counts on from 1 to 2, so the record starts with 2 while the status line still names
  // cycle 1.
  sim.world.cycleNumber = 1;
  runCycle(sim);
  EXPECT_EQ(fileText("logg.txt"), firstRecord);
  EXPECT_EQ(row(24).substr(0, 14), "Syklus nr. 1  ");
  EXPECT_NE(row(24).find("   Arter:"), std::string::npos) << row(24);
}

TEST_F(StatisticsTest, AnExistingLogIsContinuedOnlyAfterJ) {
  struct Case {
    const char* answer;
    bool continued;
  };
  // Just the single letter counts as yes, in either case: "ja" is refused like an empty answer.
  const Case cases[] = {{"j", true}, {"J", true},   {"N", false},
                        {"", false}, {"ja", false}, {"x", false}};
  const std::string old = " 7 \r\n";
  for (const Case& c : cases) {
    // The answer is part of the name, so each case has an old log of its own, such as gammel-ja-j
    // or gammel-nei-ja.
    const std::string name = std::string("gammel-") + (c.continued ? "ja-" : "nei-") + c.answer;
    writeFile(name, old);
    cursorAt(9, 9);
    // Without an answer the script stops at the question, which can then be read from the top row;
    // the same command is typed again below with the answer.
    typeInConsole({std::string("s") + name + enter});
    EXPECT_EQ(fullRow(1).substr(0, 51), "Filen eksisterer. Vil du fortsette p\x86 denne (J/N)? ")
        << c.answer;
    typeInConsole({std::string("s") + name + enter, std::string(c.answer) + enter});
    EXPECT_EQ(sim.statistics.on, c.continued) << '"' << c.answer << '"';
    EXPECT_EQ(sim.statistics.writer.isOpen(), c.continued) << '"' << c.answer << '"';
    EXPECT_EQ(row(1), "") << "top row redrawn";
    EXPECT_EQ(cursor(), std::make_pair(9, 9));
    if (c.continued) {
      sim.world.cycleNumber = 1;
      runCycle(sim);
      EXPECT_EQ(fileText(name), old + firstRecord) << "the first new line follows the old content";
      // Switched off by hand, because with statistics on the S of the next case would switch them
      // off instead of asking for a name.
      sim.statistics.writer.close();
      sim.statistics.on = false;
    } else {
      EXPECT_EQ(fileText(name), old);
    }
  }
}

// A log another run holds (tavo batch, a script) is not written by two at once: the console
// says so on the top row and the statistics stay off.
TEST_F(StatisticsTest, ALogInUseByAnotherRunIsRefusedOnTheTopRow) {
  writeFile("holdt.log", " 7 \r\n");
  // flock belongs to the open file description, so this second descriptor conflicts with the
  // console's own even within one process. The lock is on the log itself, not on a separate lock
  // file.
  const int held = ::open("holdt.log", O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  cursorAt(9, 9);
  typeInConsole({std::string("sholdt.log") + enter});
  EXPECT_EQ(row(1), "Filen er i bruk av en annen kj\x9bring. Trykk en tast.");
  // The space is the key the notice waits for; without it the notice would still cover the top
  // row.
  typeInConsole({std::string("sholdt.log") + enter, std::string(" ")});
  EXPECT_FALSE(sim.statistics.on);
  EXPECT_FALSE(sim.statistics.writer.isOpen());
  EXPECT_EQ(row(1), "") << "top row redrawn";
  EXPECT_EQ(cursor(), std::make_pair(9, 9));
  EXPECT_EQ(fileText("holdt.log"), " 7 \r\n");
  ::close(held);
}

TEST_F(StatisticsTest, SwitchingOffShowsANoticeWhoseKeyStaysForTheCommandLoop) {
  runConsole({std::string("slogg") + enter, std::string("f")});
  sim.keyboard.spaceRaisesF1 = false;
  cursorAt(6, 70);
  typeInConsole({std::string("s")});
  // The t ends the hex escape because it is no hex digit. A letter from a to f in that place would
  // be read as part of the number.
  EXPECT_EQ(row(1), "Statistikk avsl\x86tt. Trykk en tast.");
  EXPECT_FALSE(sim.statistics.on);
  EXPECT_FALSE(sim.statistics.writer.isOpen());
  // On again, then off with an F as the key that ends the notice: the command loop then reads
  // that F as its command, and the console closes.
  typeInConsole({std::string("slogg") + enter});
  // The log exists from the first switching on but is still empty, so it was taken without the
  // question.
  ASSERT_TRUE(sim.statistics.on);
  cursorAt(6, 70);
  runConsole({std::string("s"), std::string("F")});
  EXPECT_FALSE(sim.statistics.on);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(sim.console.cursorRow, 6);
  EXPECT_EQ(sim.console.cursorColumn, 70);
}

TEST_F(StatisticsTest, OffAndOnAgainContinuesTheSameLogAfterTheQuestion) {
  runConsole({std::string("slogg") + enter, std::string("f")});
  sim.world.cycleNumber = 1;
  runCycle(sim);
  sim.keyboard.spaceRaisesF1 = false;
  runConsole(
      {std::string("s"), std::string("slogg") + enter, std::string("j") + enter, std::string("f")});
  EXPECT_TRUE(sim.statistics.on);
  // Set back to 1 so that the second record equals the first and the file can be compared with
  // firstRecord twice.
  sim.world.cycleNumber = 1;
  runCycle(sim);
  EXPECT_EQ(fileText("logg"), firstRecord + firstRecord);
}

TEST_F(StatisticsTest, AnEmptyNameIsFailure52) {
  EXPECT_EQ(failureCode({std::string("s") + enter}), failure::badFileNameOrNumber);
  EXPECT_FALSE(sim.statistics.writer.isOpen());
}

TEST_F(StatisticsTest, TheErrorReportAfterAMissingMapFile) {
  // The K command asks for a map file; failureCode gives back the code of the failure that ends
  // the command, which is then passed to the report.
  const int code = failureCode({std::string("kborte.kart") + enter});
  ASSERT_EQ(code, failure::fileNotFound);
  reportFailure(sim.screen, code);
  EXPECT_EQ(fullRow(1).substr(0, 43), "En feil oppstod i programmet. Feilkode: 53 ");
  for (int r = 2; r <= screenRows; ++r) EXPECT_EQ(row(r), "") << "row " << r;
  for (int r = 1; r <= screenRows; ++r) {
    EXPECT_EQ(sim.screen.foregroundRow(r), std::string(80, '7')) << "row " << r;
    EXPECT_EQ(sim.screen.backgroundRow(r), std::string(80, '0')) << "row " << r;
  }
  // A line end after the message, then an empty line.
  EXPECT_EQ(cursor(), std::make_pair(3, 1));
}

TEST(FailureReportLine, CarriesTheCodeAsNumberText) {
  // The number has a space on both sides, as in the log's records, so the line ends with a space
  // whatever the length of the code.
  EXPECT_EQ(failureReportLine(53), "En feil oppstod i programmet. Feilkode: 53 ");
  EXPECT_EQ(failureReportLine(5), "En feil oppstod i programmet. Feilkode: 5 ");
  EXPECT_EQ(failureReportLine(1028), "En feil oppstod i programmet. Feilkode: 1028 ");
}

}  // namespace
}  // namespace tavo::testing
