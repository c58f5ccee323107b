/*
 * Checks the L and H commands, which save the world to a status file and load it again. The file
 * consists of 128-byte records: 1840 gene records, then the map, the energies, the cycle number
 * and the mutation frequency, with an optional generator record after them. The cases compare it
 * byte for byte, then cover what surrounds a save: the question before overwriting, files that are
 * refused, locks, and saves that fail or are killed. Names are typed through the console and read
 * back from the same folder, which already holds the two database files, so one saved file makes
 * three.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "shared/systemcalls.h"
#include "simulator/core/operations.h"
#include "simulator/core/statusimage.h"
#include "simulator/interactive/console/statistics.h"
#include "simulator/runfiles/lineagefiles.h"
#include "tests/simulator/core/statusbytes.h"
#include "tests/simulator/interactive/console/consoletest.h"
#include "tests/support/testseed.h"

namespace tavo::testing {
namespace {

// Counts the entries directly in the folder, hidden ones included, so a leftover temporary file
// whose name starts with a dot is noticed. The empty braces become the end iterator.
std::size_t filesIn(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

class StatusFileTest : public ConsoleTest {
 protected:
  // A world whose every part differs from the start-up world and from position to position.
  void makeDistinctWorld() {
    std::string map;
    // Since 80 * 7 is divisible by 8, the rows would all be alike without n / 80. Row 1 starts 0,
    // 7, 14 % 8 = 6, 21 % 8 = 5, which is the "0765" looked for on the screen; row 2 starts with
    // 1.
    for (int n = 0; n < 1840; ++n) map += static_cast<char>('0' + (n * 7 + n / 80) % 8);
    sim.world.map = map;
    // Wraps at 256, so n = 20 gives 260 - 256 = 4. As 13 is odd, 256 neighbouring positions all
    // differ, and a piece written at a wrong offset shows.
    for (int n = 0; n < 1840; ++n) sim.world.energy[n] = static_cast<std::uint8_t>(n * 13);
    // Both ends of row 1, the start of row 2, a place in the middle and the last position; these
    // six cells are the count expected after a load.
    for (const int position : {1, 2, 80, 81, 1000, 1840}) {
      GeneRecord genes{};
      for (int k = 0; k < 20; ++k) genes[k] = static_cast<std::uint8_t>(position + k * 11);
      placeGenes(position, genes);
    }
    sim.world.cycleNumber = 2;
    sim.world.mutationFrequency = 10;
    // Brings the screen in line with the new world, since later checks compare the top row with
    // the map.
    drawMap(sim);
  }

  // Types the L command and, where a question is to be expected, the line that answers it. An
  // existing name gets that line even with an empty answer, which then counts as no. For a new
  // name it is left out, as its keys would otherwise reach the command loop.
  void save(const std::string& name, const std::string& answer = "") {
    std::vector<Typed> steps{std::string("l") + name + enter};
    if (!answer.empty() || std::filesystem::exists(name)) steps.emplace_back(answer + enter);
    typeInConsole(steps);
  }
};

TEST_F(StatusFileTest, SaveToANewNameWritesTheLayoutByteForByte) {
  makeDistinctWorld();
  sim.console.cursorRow = 6;
  sim.console.cursorColumn = 7;
  save("status.sav");
  const std::string file = fileText("status.sav");
  // 1872 records, the last one only as long as its two bytes in use: 1871 * 128 + 2 = 239490.
  // Stopping here on a wrong size keeps the substr calls below within the file.
  ASSERT_EQ(file.size(), std::size_t(1871 * 128 + 2));
  const GeneRecord first = sim.world.currentGeneration.read(1);
  // A record starts with its length as a 16-bit word, low byte first: 0x14 is the 20 genes. The
  // explicit 2 is needed because a plain literal would end at the zero byte.
  EXPECT_EQ(file.substr(0, 2), std::string("\x14\x00", 2));
  EXPECT_EQ(file.substr(2, 20), std::string(first.begin(), first.end()));
  const GeneRecord last = sim.world.currentGeneration.read(1840);
  EXPECT_EQ(file.substr(recordAt(1840) + 2, 20), std::string(last.begin(), last.end()));
  // A record has room for 126 bytes after its length word (0x7E). The 1840 map bytes fill 14 of
  // them, 14 * 126 = 1764, and the remaining 76 (0x4C) go into the fifteenth, records 1841 to
  // 1855. The energies follow in the same way in 1856 to 1870.
  EXPECT_EQ(file.substr(recordAt(1841), 2), std::string("\x7E\x00", 2));
  EXPECT_EQ(file.substr(recordAt(1841) + 2, 126), sim.world.map.substr(0, 126));
  EXPECT_EQ(file.substr(recordAt(1855), 2), std::string("\x4C\x00", 2));
  EXPECT_EQ(file.substr(recordAt(1855) + 2, 76), sim.world.map.substr(1764, 76));
  const std::string energy(sim.world.energy.begin(), sim.world.energy.end());
  EXPECT_EQ(file.substr(recordAt(1856), 128), std::string("\x7E\x00", 2) + energy.substr(0, 126));
  EXPECT_EQ(file.substr(recordAt(1870), 2 + 76), std::string("\x4C\x00", 2) + energy.substr(1764));
  // The cycle number 2 as an 8-byte double, low byte first, without a length word; the frequency
  // 10 after it is a 16-bit integer.
  EXPECT_EQ(hex(file.substr(recordAt(1871), 8)), "00 00 00 00 00 00 00 40");
  EXPECT_EQ(hex(file.substr(recordAt(1872))), "0A 00");
  // Bytes a record does not use are left as a new file has them.
  EXPECT_EQ(file.substr(22, 106), std::string(106, '\0'));
  EXPECT_EQ(file.substr(recordAt(1871) + 8, 120), std::string(120, '\0'));
  EXPECT_EQ(filesIn(folder.path()), 3u) << "no temporary file is left behind";
  EXPECT_EQ(sim.screen.backgroundRow(1).substr(0, 4), "0765");
  EXPECT_EQ(cursor(), std::make_pair(6, 7));
}

TEST_F(StatusFileTest, ASaveDuringStartUpHoldsCycleNumberZeroAndTheFrequencyAsSet) {
  struct Case {
    double cycleNumber;
    std::int16_t frequency;
    const char* cycleBytes;
    const char* frequencyBytes;
  };
  const Case cases[] = {
      {0, 10, "00 00 00 00 00 00 00 00", "0A 00"},
      {123456, -2, "00 00 00 00 00 24 FE 40", "FE FF"},
  };
  for (const Case& c : cases) {
    const std::string name = "s" + std::to_string(c.frequency);
    sim.world.cycleNumber = c.cycleNumber;
    sim.world.mutationFrequency = c.frequency;
    save(name);
    const std::string file = fileText(name);
    EXPECT_EQ(hex(file.substr(recordAt(1871), 8)), c.cycleBytes) << name;
    EXPECT_EQ(hex(file.substr(recordAt(1872))), c.frequencyBytes) << name;
  }
}

TEST_F(StatusFileTest, SaveOverALongerFileAnsweredJKeepsItsTailAndUnusedBytes) {
  makeDistinctWorld();
  // Longer than the 239490 bytes of the layout, and filled with a byte that shows which places the
  // save has left alone.
  const std::string old(300000, '\xAB');
  writeFile("old.sav", old);
  ::chmod("old.sav", 0640);
  typeInConsole({std::string("lold.sav") + enter});
  EXPECT_EQ(fullRow(1).substr(0, 47), "Filen eksisterer. Vil du erstatte denne (J/N)? ");
  EXPECT_EQ(fileText("old.sav"), old) << "nothing is written before the answer";
  save("old.sav", "J");
  const std::string file = fileText("old.sav");
  ASSERT_EQ(file.size(), old.size());
  EXPECT_EQ(file.substr(0, 2), std::string("\x14\x00", 2));
  EXPECT_EQ(file.substr(22, 106), std::string(106, '\xAB'));
  EXPECT_EQ(hex(file.substr(recordAt(1872), 4)), "0A 00 AB AB");
  // The 126 bytes after the frequency fill up record 1872, which in a new file would not exist.
  EXPECT_EQ(file.substr(recordAt(1872) + 2, 126), old.substr(recordAt(1872) + 2, 126));
  // A run without a seeded generator clears the generator record, whatever stood there.
  EXPECT_EQ(hex(file.substr(recordAt(1873), 4)), "00 00 AB AB");
  EXPECT_EQ(file.substr(recordAt(1873) + 2), old.substr(recordAt(1873) + 2));
  struct stat status {};
  ASSERT_EQ(::stat("old.sav", &status), 0);
  // The old permissions must survive although a save normally puts a new file under the name. The
  // mask drops the file type bits from st_mode.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(filesIn(folder.path()), 3u);
}

TEST_F(StatusFileTest, SaveOverAShorterFileGrowsItToTheLayoutAndKeepsItsBytes) {
  makeDistinctWorld();
  writeFile("kort.sav", std::string(1000, '\xCD'));
  save("kort.sav", "j");
  const std::string file = fileText("kort.sav");
  ASSERT_EQ(file.size(), std::size_t(1871 * 128 + 2));
  EXPECT_EQ(file.substr(22, 106), std::string(106, '\xCD'));
  // Byte 1000 falls in record 8, which starts at 7 * 128 = 896. Its genes end at 896 + 22 = 918,
  // so 82 old bytes remain up to 1000, and the 24 up to the record's end at 1024 are new and zero.
  EXPECT_EQ(file.substr(7 * 128 + 22, 82), std::string(82, '\xCD')) << "the old bytes up to 1000";
  EXPECT_EQ(file.substr(1000, 24), std::string(24, '\0'));
}

TEST_F(StatusFileTest, AnyAnswerButJLeavesTheExistingFileAsItWas) {
  writeFile("keep.sav", "old content");
  // The answer has to be exactly one j: a second letter, a leading space or a longer word counts
  // as no.
  for (const char* answer : {"N", "n", "", "ja", "jj", " j", "Y"}) {
    sim.console.cursorRow = 9;
    sim.console.cursorColumn = 3;
    typeInConsole({std::string("lkeep.sav") + enter, std::string(answer) + enter});
    EXPECT_EQ(fileText("keep.sav"), "old content") << '"' << answer << '"';
    EXPECT_EQ(row(1), "") << "top row redrawn after \"" << answer << '"';
    EXPECT_EQ(cursor(), std::make_pair(9, 3));
  }
  EXPECT_EQ(filesIn(folder.path()), 3u);
}

TEST_F(StatusFileTest, AnEmptyExistingFileIsWrittenWithoutAQuestion) {
  writeFile("tom.sav", "");
  // No answer is typed, so the save can only have gone through if no question was asked.
  typeInConsole({std::string("ltom.sav") + enter});
  EXPECT_EQ(fileText("tom.sav").size(), std::size_t(1871 * 128 + 2));
}

TEST_F(StatusFileTest, LoadRestoresExactlyWhatWasSaved) {
  makeDistinctWorld();
  sim.world.cycleNumber = 57;
  sim.world.mutationFrequency = -300;
  // Copies of map, energies and genes are taken before the save, so the comparison after the load
  // does not depend on the file being right.
  const std::string savedMap = sim.world.map;
  const EnergyMap savedEnergy = sim.world.energy;
  std::vector<GeneRecord> savedGenes;
  for (int n = 1; n <= 1840; ++n) savedGenes.push_back(sim.world.currentGeneration.read(n));
  save("hel.sav");
  const std::string savedFile = fileText("hel.sav");

  // A different world: other terrain, energies, cells in both generations, counters.
  sim.world.map = std::string(1840, '5');
  std::fill(sim.world.energy.begin(), sim.world.energy.end(), 3);
  placeGenes(1, GeneRecord{99});
  placeGenes(500, GeneRecord{1, 2});
  // A cell in the next generation alone: the load has to fill both generations, or this one would
  // remain.
  sim.world.nextGeneration.write(700, GeneRecord{4});
  sim.world.cycleNumber = 900;
  sim.world.mutationFrequency = 1;
  sim.console.cursorRow = 20;
  sim.console.cursorColumn = 20;
  typeInConsole({std::string("hhel.sav") + enter});

  EXPECT_EQ(sim.world.map, savedMap);
  EXPECT_EQ(sim.world.energy, savedEnergy);
  for (int n = 1; n <= 1840; ++n) {
    ASSERT_EQ(sim.world.currentGeneration.read(n), savedGenes[n - 1]) << "current, position " << n;
    ASSERT_EQ(sim.world.nextGeneration.read(n), savedGenes[n - 1]) << "next, position " << n;
  }
  EXPECT_EQ(sim.world.cycleNumber, 57);
  EXPECT_EQ(sim.world.mutationFrequency, -300);
  // The records hold no count of individuals, so both counters have to be worked out again from
  // the loaded genes.
  EXPECT_EQ(sim.world.individualCount, 6);
  EXPECT_EQ(sim.drawnIndividuals, 6);
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
  EXPECT_EQ(sim.console.cursorPosition(), 1);
  EXPECT_EQ(sim.screen.backgroundRow(1).substr(0, 4), "0765");
  EXPECT_EQ(fileText("hel.sav"), savedFile) << "a load never writes";
}

TEST_F(StatusFileTest, ALoadOfSomethingElseChangesNothingAndSaysSo) {
  makeDistinctWorld();
  save("god.sav");
  const std::string good = fileText("god.sav");
  // Gives a copy of the good file with the length word of one record changed, low byte first, so
  // that each such case differs from a valid file in that word alone.
  auto withWord = [&](int record, std::uint16_t word) {
    std::string bytes = good;
    bytes[recordAt(record)] = static_cast<char>(word & 0xFF);
    bytes[recordAt(record) + 1] = static_cast<char>(word >> 8);
    return bytes;
  };
  // A generator record with length 16, a zero state and a zero increment.
  std::string evenGenerator = good;
  // Pads the two bytes of record 1872 with zeros to a full record, so that the generator record
  // starts at its proper offset.
  evenGenerator.resize(recordAt(1873), '\0');
  evenGenerator += std::string("\x10\x00", 2) + std::string(16, '\0');
  std::string lastCycle = good;
  // These bytes make the double 0x4340000000000000, which is 2^53. From there adding 1 no longer
  // changes a double, so such a cycle number could not count on.
  for (int k = 0; k < 8; ++k) lastCycle[recordAt(1871) + k] = "\0\0\0\0\0\0\x40\x43"[k];
  std::filesystem::create_directory("mappe");
  struct Case {
    const char* name;
    const char* typed;
    std::string bytes;  // made under `typed` unless empty
  };
  const std::vector<Case> cases = {
      {"a name that does not exist", "finnes.ikke", ""},
      {"a folder that does not exist", "borte/status.sav", ""},
      {"a folder", "mappe", ""},
      {"an empty file", "tom", std::string()},
      {"one byte short", "kort", good.substr(0, good.size() - 1)},
      {"a map file", "kart", std::string(1840, '3')},
      {"a gene record of length 19", "gen19", withWord(1000, 19)},
      {"a gene record of length 0", "gen0", withWord(1840, 0)},
      {"a map piece of 127", "kart127", withWord(1843, 127)},
      {"an energy piece of 127", "energi127", withWord(1856, 127)},
      {"energies one short", "energi75", withWord(1870, 75)},
      {"a generator with an even increment", "jevn", evenGenerator},
      {"cycle number 2^53", "syklus", lastCycle},
  };
  // The loop below passes over cases with empty bytes, as those name something missing or a
  // folder, so the empty file is made by hand.
  writeFile("tom", "");
  for (const Case& c : cases) {
    if (!c.bytes.empty()) writeFile(c.typed, c.bytes);
  }
  const std::size_t files = filesIn(folder.path());
  const std::string topRow = fullRow(1);
  // Differs from the 2 stored in the good file, so a load that went through by mistake would show.
  sim.world.cycleNumber = 44;
  for (const Case& c : cases) {
    sim.console.cursorRow = 8;
    sim.console.cursorColumn = 8;
    // Typed without a further key, so the notice is still on the screen to be read; the second run
    // dismisses it.
    typeInConsole({std::string("h") + c.typed + enter});
    EXPECT_EQ(fullRow(1).substr(0, 50), "Filen er ikke en gyldig statusfil. Trykk en tast. ")
        << c.name;
    // The key that ends the notice is taken: this V does not show the gene view.
    typeInConsole({std::string("h") + c.typed + enter, std::string("v")});
    EXPECT_EQ(fullRow(1), topRow) << c.name;
    EXPECT_EQ(sim.console.geneViewPosition, 0) << c.name;
    EXPECT_EQ(cursor(), std::make_pair(8, 8)) << c.name;
    EXPECT_EQ(sim.world.cycleNumber, 44) << c.name;
    EXPECT_EQ(sim.world.map[0], '0') << c.name;
  }
  // Opening a missing name for reading must not leave an empty file behind.
  EXPECT_EQ(filesIn(folder.path()), files) << "no file is created";
}

// The program shows only a world of 23 x 80: the file of a world of another size is refused on
// the top row with its size, and a save over it is the classic file alone, none of its tail.
TEST_F(StatusFileTest, AWorldOfAnotherSizeIsRefusedAndASaveReplacesItsFileWhole) {
  makeDistinctWorld();
  save("ny.sav");
  const std::string classic = fileText("ny.sav");
  SavedWorld sized;
  // 5 rows of 9 make 45 positions, so genes, map and energies need 45 entries each.
  sized.size = {5, 9};
  sized.genes.assign(45, GeneRecord{1});
  sized.map.assign(45, '2');
  sized.energy.assign(45, 7);
  sized.cycleNumber = 99;
  std::vector<std::uint8_t> image(30000, 'x');
  encodeStatus(sized, image);
  // Proves that the image is a valid status file, so that the refusal below is about its size and
  // not its form.
  ASSERT_TRUE(decodeStatus(image));
  writeFile("stor.sav", std::string(image.begin(), image.end()));
  const std::string topRow = fullRow(1);
  sim.console.cursorRow = 8;
  sim.console.cursorColumn = 8;
  typeInConsole({std::string("hstor.sav") + enter});
  const std::string notice = "Filen har en verden p\x86 5 x 9, ikke 23 x 80. Trykk en tast. ";
  EXPECT_EQ(fullRow(1).substr(0, notice.size()), notice);
  typeInConsole({std::string("hstor.sav") + enter, std::string("v")});
  EXPECT_EQ(fullRow(1), topRow);
  EXPECT_EQ(cursor(), std::make_pair(8, 8));
  EXPECT_EQ(sim.world.cycleNumber, 2);
  save("stor.sav", "j");
  // Equality with a save to a new name means that not even unused parts of records keep old bytes,
  // unlike a save over a file that holds no world of another size.
  EXPECT_EQ(fileText("stor.sav"), classic);
}

// A save over a file the program holds open is written into it: the database keeps its lock
// and its records, and the census goes on appending to the log that is open.
TEST_F(StatusFileTest, ASaveOverAFileTheProgramHoldsOpenIsWrittenInPlace) {
  makeDistinctWorld();
  // The log stays open after the console closes, and being still empty it is saved over later
  // without a question.
  runConsole({std::string("slogg") + enter, std::string("f")});
  sim.keyboard.spaceRaisesF1 = false;
  struct stat before {};
  ASSERT_EQ(::stat("currdna.dnm", &before), 0);
  for (const char* name : {"currdna.dnm", "newdna.dnm"}) {
    typeInConsole({std::string("l") + name + enter, std::string("j") + enter});
  }
  typeInConsole({std::string("llogg") + enter});
  struct stat after {};
  ASSERT_EQ(::stat("currdna.dnm", &after), 0);
  // The same inode means the file was written into and not replaced. A new file under the name
  // would be without the lock, which belongs to the file the program has open.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_THROW(openGeneFile("currdna.dnm", FileLock::exclusive), Failure) << "still locked";
  EXPECT_EQ(sim.world.currentGeneration.read(1000), sim.world.nextGeneration.read(1000));
  // The saved gene records stand where the database has its own, so both generations read position
  // 1000 from the save: 1000 - 3 * 256 = 232.
  EXPECT_EQ(sim.world.currentGeneration.read(1000)[0], static_cast<std::uint8_t>(1000));
  // The mutation frequency in record 1872 shows that the save really reached the database file.
  EXPECT_EQ(fileText("currdna.dnm").substr(recordAt(1872), 2), std::string("\x0A\x00", 2));
  EXPECT_EQ(fileText("logg").size(), std::size_t(statusFileLength))
      << "an empty log is written without a question";
  TakeCensus(sim);
  // The census has to continue after the saved bytes, so the file grows past the length of a
  // status file.
  EXPECT_GT(fileText("logg").size(), std::size_t(statusFileLength))
      << "the census still reaches the log";
}

// Whether the target is one of the database's files must be known before it is replaced: a
// database file that cannot be looked at fails the save, and the old file stays as it was.
TEST_F(StatusFileTest, ASaveThatCannotTellWhetherTheDatabaseIsTheTargetFails) {
  writeFile("gammel.sav", "gammel");
  SystemCalls calls;
  // Fails for one of the two database files and passes other paths on to the real stat, so the
  // save gets as far as comparing its target with the database.
  calls.stat = [](const char* path, struct stat* status) {
    if (std::string_view(path) == "newdna.dnm") {
      errno = EIO;
      return -1;
    }
    return ::stat(path, status);
  };
  ReplacedSystemCalls replaced(calls);
  EXPECT_EQ(failureCode({std::string("lgammel.sav") + enter, std::string("j") + enter}),
            failure::deviceIoError);
  EXPECT_EQ(fileText("gammel.sav"), "gammel");
}

// Saves over and over in a child process, which is killed at a random moment of one of them.
// The saves alternate between two worlds that differ in every record, so a file mixed from
// two saves shows as well as a short one: the file under the name must always be one whole save.
TEST_F(StatusFileTest, ASaveKilledAtAnyMomentLeavesTheOldFileOrTheNewOneWhole) {
  // Even k gives one world and odd k the other. The cycle number 1000 + k is saved with it, so the
  // reader can tell from the file which contents belong to it.
  auto makeWorld = [this](int k) {
    const auto fill = static_cast<std::uint8_t>(k % 2 == 0 ? 0x11 : 0xEE);
    sim.world.map = std::string(1840, k % 2 == 0 ? '2' : '5');
    std::fill(sim.world.energy.begin(), sim.world.energy.end(), fill);
    GeneRecord genes{};
    genes.fill(fill);
    for (int n = 1; n <= 1840; ++n) sim.world.currentGeneration.write(n, genes);
    sim.world.cycleNumber = 1000 + k;
  };
  // Puts a whole save under the name before the first child starts, since a child may be killed
  // before it has finished one.
  makeWorld(0);
  save("drept.sav");
  const std::uint64_t seed = freshTestSeed();
  SCOPED_TRACE(seedText(seed));
  std::mt19937_64 random(seed);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child saves without end and must not leave this block, or it would run the rest of the
    // case as a second process. _exit also skips the destructors and exit handlers that belong to
    // the parent.
    if (child == 0) {
      try {
        for (int k = 1;; ++k) {
          makeWorld(k);
          save("drept.sav", "j");
        }
      } catch (...) {
      }
      ::_exit(1);
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An exit instead of the signal means that a save threw, so the round would prove nothing
    // about being killed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
    const std::string file = fileText("drept.sav");
    ASSERT_EQ(file.size(), std::size_t(statusFileLength)) << "round " << round;
    const auto back =
        decodeStatus(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    ASSERT_TRUE(back.has_value()) << "round " << round;
    // May stem from an earlier round if this child had not completed a save. That does no harm, as
    // the expected bytes are worked out from the file's own cycle number.
    const int k = static_cast<int>(back->cycleNumber) - 1000;
    const auto fill = static_cast<std::uint8_t>(k % 2 == 0 ? 0x11 : 0xEE);
    EXPECT_EQ(back->map, std::string(1840, k % 2 == 0 ? '2' : '5')) << "round " << round;
    EXPECT_EQ(back->energy[0], fill);
    EXPECT_EQ(back->energy[1839], fill);
    // The first and last gene of each record are compared, so a gene part taken from the other
    // world is found wherever the cut between two saves lies.
    for (const GeneRecord& genes : back->genes) {
      ASSERT_EQ(genes[0], fill) << "round " << round;
      ASSERT_EQ(genes[19], fill) << "round " << round;
    }
  }
  // Set to zero so that a number of 1000 or more can only come from the load.
  sim.world.cycleNumber = 0;
  typeInConsole({std::string("hdrept.sav") + enter});
  EXPECT_GE(sim.world.cycleNumber, 1000);
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

// A save that fails half way (here: the file size limit) reports the failure, leaves the old
// file as it was and no temporary file behind.
TEST_F(StatusFileTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  writeFile("gammel.sav", "gammel");
  // The limit is set in a child because an unprivileged process cannot raise a lowered hard limit
  // again, and the parent still has files to write.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Below the 239490 bytes of a save, so writing breaks off part of the way. With SIGXFSZ
    // ignored the write fails with an error instead of the signal ending the process.
    const rlimit limit{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The result travels as the exit status: 0 when the save reported a failure, 99 when it went
    // through.
    const int code = failureCode({std::string("lgammel.sav") + enter, std::string("j") + enter});
    ::_exit(code == 0 ? 99 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail";
  EXPECT_EQ(fileText("gammel.sav"), "gammel");
  EXPECT_EQ(filesIn(folder.path()), 3u);
}

// Only a temporary file whose save is gone clears away: nobody holds its lock and it has not
// been written to for a minute. One still locked, or just made, may belong to a running save.
TEST_F(StatusFileTest, ASaveClearsAwayTheTemporaryFilesOfSavesThatWereKilled) {
  const std::filesystem::path abandoned = folder.path() / ".tavo-save-abc123";
  const std::filesystem::path locked = folder.path() / ".tavo-save-def456";
  const std::filesystem::path recent = folder.path() / ".tavo-save-ghi789";
  // Has no leading dot, so it is not one of the save's own names. It is made as old as the
  // abandoned file and is not locked, so the name alone must spare it.
  const std::filesystem::path other = folder.path() / "tavo-save-ikke";
  for (const auto& path : {abandoned, locked, recent, other}) writeFile(path.string(), "halv");
  const auto minutesAgo = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
  // The locked file is aged too, so that nothing but its lock protects it; the recent one keeps
  // its fresh time and has no lock.
  for (const auto& path : {abandoned, locked, other})
    std::filesystem::last_write_time(path, minutesAgo);
  const int held = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  save("ny.sav");
  ::close(held);
  EXPECT_FALSE(std::filesystem::exists(abandoned));
  EXPECT_TRUE(std::filesystem::exists(locked)) << "its save still holds the lock";
  EXPECT_TRUE(std::filesystem::exists(recent)) << "it may have only just been made";
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_EQ(fileText("ny.sav").size(), std::size_t(statusFileLength));
}

// A file that a batch run or a script writes whole (its NAME.lock held) is not saved over,
// whether it is there yet or not, nor is the population snapshot of a name of its own that the
// save writes: the console says so on the top row and leaves it as it was.
TEST_F(StatusFileTest, AFileAnotherRunWritesIsRefusedOnTheTopRow) {
  writeFile("holdt.sav", "old content");
  sim.lineageFiles.population = "pop-{cycle}.csv";
  // The snapshot's name depends on the cycle number, so the lock is built from the same pattern
  // and number that the save will use.
  const std::string snapshotLock = snapshotName("pop-{cycle}.csv", sim.world.cycleNumber) + ".lock";
  const struct {
    const char* name;
    std::string lock;
  } cases[] = {
      {"holdt.sav", "holdt.sav.lock"}, {"ny.sav", "ny.sav.lock"}, {"ny.sav", snapshotLock}};
  for (const auto& [name, lock] : cases) {
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    sim.console.cursorRow = 9;
    sim.console.cursorColumn = 3;
    // No answer is typed although holdt.sav has content: the notice takes the place of the
    // question, so the lock is looked at first.
    typeInConsole({std::string("l") + name + enter});
    EXPECT_EQ(row(1), "Filen er i bruk av en annen kj\x9bring. Trykk en tast.") << lock;
    typeInConsole({std::string("l") + name + enter, std::string(" ")});
    EXPECT_EQ(row(1), "") << lock << ": top row redrawn";
    EXPECT_EQ(cursor(), std::make_pair(9, 3)) << lock;
    ::close(held);
    // Both the lock and its file must be gone before the next case, which would otherwise be
    // refused because of the earlier one.
    std::filesystem::remove(lock);
  }
  EXPECT_EQ(fileText("holdt.sav"), "old content");
  EXPECT_FALSE(std::filesystem::exists("ny.sav"));
  save("ny.sav");
  EXPECT_EQ(fileText("ny.sav").size(), std::size_t(1871 * 128 + 2)) << "saved once it is free";
  EXPECT_FALSE(std::filesystem::exists("ny.sav.lock"));
}

TEST_F(StatusFileTest, SaveIntoAMissingFolderIsPathNotFound) {
  // The folder in the name is not created on the way; the command ends with the failure instead.
  EXPECT_EQ(failureCode({std::string("lborte/x.sav") + enter}), failure::pathNotFound);
  EXPECT_FALSE(std::filesystem::exists("borte"));
}

}  // namespace
}  // namespace tavo::testing
