/*
 * Runs start-up against real database files in a fresh current folder and checks what it leaves
 * behind in the files, the world, the screen and the keyboard. Start-up has no normal return here:
 * it goes on until the console asks for a key, and the resulting ScriptEnded is what hands control
 * back to the test. Each test therefore sets up files or dirties the simulator first, and inspects
 * them after that exception. The TempFolder has to be made current before start-up, since the
 * databases are opened under fixed names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "shared/failures.h"
#include "simulator/interactive/cycle.h"
#include "tests/simulator/worldfixture.h"

namespace tavo {
namespace {

using testing::fileBytes;
using testing::genesOf;
using testing::writeFileBytes;

// Start-up runs until the start console waits for its first key; the empty key script ends it
// there.
void startUntilTheConsole(Simulator& sim) { EXPECT_THROW(startUp(sim), ScriptEnded); }

TEST(StartUp, OldLongerDatabaseFilesGetEmptyRecordsOneTo1841) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  // Longer than the 1841 records start-up prepares, and 5 bytes past a whole record, so both
  // truncation and rounding to full records would change the size.
  const std::size_t oldLength = 2500 * recordBytes + 5;
  for (const char* name : {currentGenerationFile, nextGenerationFile}) {
    writeFileBytes(name, std::vector<std::uint8_t>(oldLength, 0xCD));
  }
  Simulator sim;
  startUntilTheConsole(sim);

  for (const char* name : {currentGenerationFile, nextGenerationFile}) {
    SCOPED_TRACE(name);
    const auto bytes = fileBytes(name);
    // Must stop the test on a mismatch, because the loop below indexes the bytes without checking
    // bounds.
    ASSERT_EQ(bytes.size(), oldLength) << "an existing file is not truncated";
    for (std::size_t record = 1; record <= std::size_t{databaseRecords}; ++record) {
      // Records count from 1, so record 1 begins at byte 0. Only the first 22 bytes of each are
      // compared; the rest of a record is not checked.
      const auto begin = bytes.begin() + std::ptrdiff_t((record - 1) * recordBytes);
      std::vector<std::uint8_t> stored(begin, begin + 22);
      std::vector<std::uint8_t> empty(22, 0);
      empty[0] = 0x14;
      ASSERT_EQ(stored, empty) << "record " << record;
    }
    EXPECT_EQ(bytes[std::size_t{databaseRecords} * recordBytes], 0xCD)
        << "record 1842 is left alone";
  }
}

TEST(StartUp, NewDatabaseFilesHoldEveryRecord) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  Simulator sim;
  startUntilTheConsole(sim);
  for (const char* name : {currentGenerationFile, nextGenerationFile}) {
    // The last record need not be padded to its full length: 22 bytes after the records before it
    // are enough.
    EXPECT_GE(std::filesystem::file_size(name), std::size_t{classicPositions} * recordBytes + 22)
        << name;
  }
  EXPECT_EQ(sim.world.currentGeneration.storedLength(databaseRecords), 20);
  EXPECT_EQ(sim.world.nextGeneration.storedLength(databaseRecords), 20);
}

TEST(StartUp, EmptyWorldWaitsInTheStartConsoleWithoutAnF1Handler) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  Simulator sim;
  // These values differ from the ones expected below, so the checks prove that start-up resets
  // them.
  sim.world.mutationFrequency = 77;
  sim.world.map = "555";
  std::fill(sim.world.energy.begin(), sim.world.energy.end(), 3);
  sim.keyboard.onF1 = [] { FAIL() << "an old handler stayed attached"; };
  startUntilTheConsole(sim);

  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(sim.screen.rowText(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(sim.screen.backgroundRow(row), std::string(80, '1')) << "row " << row;
  }
  EXPECT_EQ(sim.screen.trimmedRow(24),
            "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens");
  EXPECT_TRUE(sim.screen.cursorVisible());
  EXPECT_EQ(sim.world.mutationFrequency, 10);
  EXPECT_EQ(sim.world.energy, World::filledEnergy(classicSize));
  EXPECT_EQ(sim.world.individualCount, 0);
  EXPECT_EQ(sim.world.cycleNumber, 0) << "the number is set only when the console is left";
  EXPECT_FALSE(sim.keyboard.onF1) << "F1 does nothing before the start console is left";
  EXPECT_FALSE(sim.keyboard.spaceRaisesF1) << "Space is an ordinary key in the console";
}

TEST(StartUp, TitleStandsBelowTheCursorWhileTheDatabaseIsPrepared) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  Simulator sim;
  sim.keyboard.pollInterval = std::chrono::microseconds(0);
  std::vector<std::string> rows;
  // The first poll records the screen; later ones return until a waiting poll, which ends start-up
  // as the empty script would.
  sim.keyboard.pump = [&](Keyboard&, Wait wait) {
    if (!rows.empty()) {
      if (wait == Wait::yes) throw ScriptEnded();
      return;
    }
    for (int row = 1; row <= 6; ++row) rows.push_back(sim.screen.trimmedRow(row));
    rows.push_back(std::to_string(sim.screen.row()) + "," + std::to_string(sim.screen.column()));
  };
  sim.screen.locate(2, 1);
  startUntilTheConsole(sim);
  // The cursor starts on row 2, so the title lands on row 3. The message on row 5 is 24 characters
  // long, which leaves the cursor at column 25.
  const std::vector<std::string> expected = {
      "", "", "TAVO av Lidvang", "", "Klargj\x9Br DNA-database...", "", "5,25"};
  EXPECT_EQ(rows, expected);
}

TEST(StartUp, SecondSimulatorInTheSameFolderFailsAndChangesNoByte) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  Simulator first;
  startUntilTheConsole(first);
  // Gives the world something that a second preparation of the databases would wipe out.
  testing::putCell(first.world, 17, genesOf({1, 2, 3}));
  const auto current = fileBytes(currentGenerationFile);
  const auto next = fileBytes(nextGenerationFile);

  Simulator second;
  try {
    startUp(second);
    FAIL() << "the second start-up went on";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::fileAlreadyOpen);
  }
  EXPECT_EQ(fileBytes(currentGenerationFile), current);
  EXPECT_EQ(fileBytes(nextGenerationFile), next);
}

}  // namespace
}  // namespace tavo
