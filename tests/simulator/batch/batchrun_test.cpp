// `tavo batch` as scripts run it: the real program in a folder of its own, its exit status,
// its summary line and the files it leaves.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "simulator/core/statusimage.h"
#include "tests/simulator/batch/batchtest.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

// Each test drives the program through the fixture: `tavo` runs it to its end and returns status,
// stdout and stderr, while `start`, `eventually` and `waitFor` handle runs that are hit by a
// signal. The expected statuses are 0 for a finished run, 1 for a bad input, 2 for a usage error
// and 143 after SIGTERM. Several tests first let a short run write a status file, then overwrite
// chosen bytes with `patched` and load the result, so the offsets below must match the file
// format. The resume tests instead compare whole logs byte for byte. `grass` is the one-cell world
// that most of the runs share.
const std::string grass = "--cell 12,40=gress.cel --mutation 20";

// A fresh world starts at cycle 1 and the largest cycle number is 2^53 - 1. That is why
// 9007199254740991 is refused as a count (1 + 2^53 - 1 is one too far), while --until is refused
// only from 2^53 on. The seed 18446744073709551616 is 2^64, one past 64 bits. --every needs --save
// and --log-every needs --log, so the cases with an empty value for them also give the option they
// depend on, leaving just one error to report.
TEST_F(BatchTest, BadArgumentsAreAUsageErrorNamingTheBadOne) {
  const struct {
    const char* arguments;
    // Needs only to occur somewhere in stderr; the exact wording is checked in the next test.
    const char* named;
  } cases[] = {
      {"--cycles 0", "--cycles"},
      {"--cycles 010", "--cycles"},
      {"--cycles +5", "--cycles"},
      {"--cycles 9007199254740993", "--cycles"},
      {"--cycles 9007199254740991", "--cycles"},
      {"--until 9007199254740992", "--until"},
      {"--cycles 5 --seed -1", "--seed"},
      {"--cycles 5 --seed 18446744073709551616", "--seed"},
      {"--cycles 5 --seed 0x10", "--seed"},
      {"--cycles 5 --cell 24,1=gress.cel", "--cell"},
      {"--cycles 5 --cell 1,81=gress.cel", "--cell"},
      {"--cycles 5 --cell 1,1", "--cell"},
      {"--cycles 5 --mutation 40000", "--mutation"},
      {"--cycles 5 --log-every 0 --log x", "--log-every"},
      {"--cycles 5 --every 5", "--every"},
      {"--cycles 5 --frobnicate", "--frobnicate"},
      {"", "--cycles"},
      {"--cycles ''", "--cycles"},
      {"--cycles 5 --save ''", "--save"},
      {"--cycles 5 --save= ", "--save"},
      {"--cycles 5 --load ''", "--load"},
      {"--cycles 5 --log ''", "--log"},
      {"--cycles 5 --map ''", "--map"},
      {"--cycles 5 --cell ''", "--cell"},
      {"--cycles 5 --seed ''", "--seed"},
      {"--cycles 5 --mutation ''", "--mutation"},
      {"--cycles 5 --log x --log-every ''", "--log-every"},
      {"--cycles 5 --save x --every ''", "--every"},
      {"--cycles 5 --log-every 5", "--log-every"},
  };
  for (const auto& c : cases) {
    const Finished run = tavo(std::string("batch ") + c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << c.arguments << ": " << run.err;
    // The summary line goes to stdout, so a script that reads it gets nothing from a refused run.
    EXPECT_EQ(run.out, "") << c.arguments;
  }
  // Without the word `batch` the same kind of empty value goes to the interactive program, which
  // must refuse it before it starts.
  for (const char* arguments : {"--seed ''", "--pace ''"}) {
    const Finished run = tavo(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    // Both option names are six characters long, so the first six give `--seed` or `--pace`
    // without the empty value.
    EXPECT_NE(run.err.find(std::string(arguments).substr(0, 6)), std::string::npos) << run.err;
  }
  EXPECT_FALSE(folder.exists("currdna.dnm")) << "nothing of the interactive program";
  // The `{}` is the end iterator. A refused run that had already opened its output, such as the
  // `x` of the --log and --save cases, would raise the count above 3.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 3) << "nothing written";
}

// The usage error in the program's own words, and the help that explains it: tavo batch's for
// a batch run.
TEST_F(BatchTest, AUsageErrorPointsToTheHelpOfWhatWasRun) {
  // `error` is the text after the `tavo: ` prefix, which stays the same for batch runs too; only
  // `help` tells the two commands apart.
  const struct {
    const char* arguments;
    const char* error;
    const char* help;
  } cases[] = {
      {"batch --cycles 5 --events a.ev --events b.ev", "--events is given more than once",
       "tavo batch"},
      {"batch --cycles 5 --seed 1 --seed 2", "--seed is given more than once", "tavo batch"},
      {"batch --cycles 5 --events", "--events needs a value", "tavo batch"},
      {"batch --cycles 5 --frobnicate", "The following argument was not expected: --frobnicate",
       "tavo batch"},
      {"batch", "exactly one of --cycles and --until is required", "tavo batch"},
      {"batch --cycles 0", "invalid value for --cycles: '0'", "tavo batch"},
      {"--events a.ev --events b.ev", "--events is given more than once", "tavo"},
      {"--pace 0", "invalid value for --pace: '0'", "tavo"},
      {"--frobnicate", "The following argument was not expected: --frobnicate", "tavo"},
  };
  for (const auto& c : cases) {
    const Finished run = tavo(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    // Equality rather than a search, so stderr holds these two lines and nothing more. For a bare
    // `batch` the second line is: Try 'tavo batch --help' for more information.
    EXPECT_EQ(run.err, std::string("tavo: ") + c.error + "\nTry '" + c.help +
                           " --help' for more information.\n")
        << c.arguments;
  }
  // Options that may come many times still do.
  EXPECT_EQ(tavo("batch --cycles 2 --cell 12,40=gress.cel --cell 1,1=gress.cel --quiet").status, 0);
}

// The arguments here are well formed and only the files are wrong, hence status 1 and not 2.
TEST_F(BatchTest, AMissingOrInvalidInputIsAFailureNamingTheFile) {
  // A full status file runs to more than 239,000 bytes, so 1000 bytes cannot be one.
  folder.make("kort.sav", std::string(1000, 'x'));
  // Any content makes a log non-empty. Without --append the run must refuse it, and the last check
  // of this test sees that its bytes are untouched.
  folder.make("logg.txt", " 1 \r\n");
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--cell 1,1=borte.cel", "borte.cel: failure 53: File not found"},
      {"--map borte.kart", "borte.kart: failure 53: File not found"},
      {"--load borte.sav", "borte.sav: failure 53: File not found"},
      {"--load kort.sav", "kort.sav: not a valid status file"},
      {"--log logg.txt", "logg.txt: the log is not empty"},
  };
  for (const auto& c : cases) {
    const Finished run = tavo(std::string("batch --cycles 3 ") + c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
  }
  EXPECT_FALSE(folder.exists("borte.cel")) << "a missing cell file is not created";
  EXPECT_EQ(folder.read("logg.txt"), " 1 \r\n");
}

// Records are 128 bytes and counted from 1, so record n starts at (n - 1) * 128, here 239616. The
// generator record holds a two-byte length, then 16 bytes of data whose last eight, from offset
// 10, are the increment.
constexpr std::size_t generatorAt = 1872 * 128;  // record 1873
// Byte 239360, where the cycle number stands as an eight-byte double.
constexpr std::size_t cycleAt = 1870 * 128;      // record 1871

// `bytes` with `count` bytes at `offset` replaced by `value`'s little-endian bytes.
std::string patched(std::string bytes, std::size_t offset, std::uint64_t value, int count) {
  // The lowest byte goes first: the value 15 with count 2 writes 0x0F, 0x00. `count` may be at
  // most 8, as a larger shift of a 64-bit value is undefined, and the range must lie inside
  // `bytes`, because the string is not extended. `bytes` is a copy, so the caller's good file can
  // be patched again for the next case.
  for (int k = 0; k < count; ++k) bytes[offset + std::size_t(k)] = char(value >> (8 * k) & 0xFF);
  return bytes;
}

// A status file is taken whole or refused: one whose generator could never end a draw, or
// whose cycle number could not count on, is not one.
TEST_F(BatchTest, ACheckpointThatCannotRunIsNoStatusFile) {
  ASSERT_EQ(tavo("batch --cycles 5 --seed 3 --save ck.sav " + grass).status, 0);
  const std::string good = folder.read("ck.sav");
  // The last record is not padded to 128 bytes: the file ends after the two length bytes and 16
  // data bytes, at 239634. A change of layout stops the test here, before the patches hit the
  // wrong bytes.
  ASSERT_EQ(good.size(), generatorAt + 18);
  // 0x4340000000000000 is the double 2^53, and the bit patterns just below it are the whole
  // numbers just below it. A count n from cycle c is accepted when c + n is at most 2^53 - 1: from
  // 9007199254740990 one cycle fits and two do not.
  const struct {
    const char* name;
    std::string bytes;
    const char* cycles;
    int status;
    const char* message;
  } cases[] = {
      {"a zeroed generator", patched(patched(good, generatorAt + 2, 0, 8), generatorAt + 10, 0, 8),
       "9", 1, "z.sav: not a valid status file"},
      {"an even increment", patched(good, generatorAt + 10, 0x1234, 8), "9", 1,
       "z.sav: not a valid status file"},
      {"cycle 2^53", patched(good, cycleAt, 0x4340000000000000u, 8), "1", 1,
       "z.sav: not a valid status file"},
      {"cycle 2^53 - 1, one cycle", patched(good, cycleAt, 0x433FFFFFFFFFFFFFu, 8), "1", 1,
       "z.sav: from cycle 9007199254740991 at most 0 cycles can be counted"},
      {"cycle 2^53 - 2, one cycle", patched(good, cycleAt, 0x433FFFFFFFFFFFFEu, 8), "1", 0, ""},
      {"cycle 2^53 - 2, two cycles", patched(good, cycleAt, 0x433FFFFFFFFFFFFEu, 8), "2", 1,
       "z.sav: from cycle 9007199254740990 at most 1 cycles can be counted"},
  };
  for (const auto& c : cases) {
    folder.make("z.sav", c.bytes);
    const Finished run = tavo(std::string("batch --load z.sav --cycles ") + c.cycles);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    // An empty message is found at position 0 in any text, so the case that succeeds passes this
    // check whatever stderr holds.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    if (c.status == 0) {
      EXPECT_NE(run.out.find("seed=resumed"), std::string::npos) << c.name;
    }
  }
  // No cell is placed, so the extinction stop is what lets this run end; without it the program
  // would go on counting. The count itself just fits, as 1 + 9007199254740990 is 2^53 - 1.
  EXPECT_EQ(tavo("batch --cycles 9007199254740990 --quiet --stop-on-extinction").status, 0)
      << "from cycle 1 every count up to 2^53 - 2 fits";
}

// The bytes of a double, as a status file holds its cycle number.
std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

// A run ends at the largest cycle number (2^53 - 1) at the latest, however it is asked to go
// on: refused at start, or ended by the load that brings it too near, so that every world it
// saves loads again and every record it logs is whole.
TEST_F(BatchTest, ARunNearTheLargestCycleNumberWritesOnlyFilesThatLoad) {
  ASSERT_EQ(tavo("batch --cycles 5 --seed 3 --save ck.sav " + grass).status, 0);
  const std::string good = folder.read("ck.sav");
  // The last cycle number that can safely be counted to in a double: 2^53 + 1 has no double of its
  // own, so adding 1 to 2^53 would leave it unchanged.
  constexpr double largest = 9007199254740991.0;
  // The event cases use up one cycle before the load, going from 10 to 11. With --cycles 3, two
  // remain and near.sav, at the largest minus 2, has room for just those. With --cycles 4, three
  // remain and the run is refused midway. top.sav has room for none, so even the one cycle left of
  // --cycles 2 is too many.
  const struct {
    const char* name;
    double start;           // the cycle number of the loaded world
    const char* arguments;  // after `--load z.sav --save out.sav --log out.log`
    const char* events;     // "" for none
    int status;
    const char* message;  // on stderr
    // The failing cases put 0 here, which is not read, since the loop moves on before comparing
    // it.
    double saved;         // the cycle number of out.sav, when it is written
  } cases[] = {
      {"one cycle to the largest", largest - 1, "--cycles 1", "", 0, "", largest},
      {"two cycles to the largest", largest - 2, "--cycles 2", "", 0, "", largest},
      {"one cycle past the largest", largest - 1, "--cycles 2", "", 1,
       "z.sav: from cycle 9007199254740990 at most 1 cycles can be counted", 0},
      {"at the largest, one cycle", largest, "--cycles 1", "", 1,
       "z.sav: from cycle 9007199254740991 at most 0 cycles can be counted", 0},
      {"until the largest", largest - 3, "--until 9007199254740991", "", 0, "", largest},
      {"at the largest, until it", largest, "--until 9007199254740991", "", 0, "no cycle to run",
       largest},
      {"a checkpoint at the largest", largest - 4, "--cycles 4 --every 2", "", 0, "", largest},
      {"a load that leaves room", 10, "--cycles 3", "11 load near.sav\n", 0, "", largest},
      {"a load that leaves too little", 10, "--cycles 4", "11 load near.sav\n", 1,
       "near.sav: from cycle 9007199254740989 at most 2 cycles can be counted", 0},
      {"a load at the largest", 10, "--cycles 2", "11 load top.sav\n", 1,
       "top.sav: from cycle 9007199254740991 at most 0 cycles can be counted", 0},
  };
  folder.make("near.sav", patched(good, cycleAt, bitsOf(largest - 2), 8));
  folder.make("top.sav", patched(good, cycleAt, bitsOf(largest), 8));
  for (const auto& c : cases) {
    // Leftovers from the case before would spoil this one: a non-empty out.log is refused without
    // --append, and an old out.sav would look like a save from a run that should leave none.
    // Removing a file that is not there is no error.
    for (const char* name : {"out.sav", "out.log", "e.events"}) fs::remove(folder / name);
    folder.make("z.sav", patched(good, cycleAt, bitsOf(c.start), 8));
    std::string arguments = "batch --quiet --load z.sav --save out.sav --log out.log ";
    arguments += c.arguments;
    if (*c.events != '\0') {
      folder.make("e.events", c.events);
      arguments += " --events e.events";
    }
    const Finished run = tavo(arguments);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    if (c.status != 0) {
      // This holds also for the runs that fail at an event after a cycle has been counted: the
      // final save is not made.
      EXPECT_FALSE(folder.exists("out.sav")) << c.name;
      continue;
    }
    const std::optional<SavedWorld> saved = decodeStatus(bytesOf(folder.read("out.sav")));
    ASSERT_TRUE(saved) << c.name << ": the saved world does not load";
    EXPECT_EQ(saved->cycleNumber, c.saved) << c.name;
    // The saved world already stands at the largest number, so this run has no cycle to do and its
    // status shows only whether the file loads.
    const Finished again = tavo("batch --quiet --load out.sav --until 9007199254740991");
    EXPECT_EQ(again.status, 0) << c.name << ": " << again.err;
    const std::string log = folder.read("out.log");
    // The case that starts at the largest number runs no cycle, so no record is expected in its
    // log.
    if (c.saved > c.start) {
      EXPECT_NE(log.find(" 9007199254740991 \r\n"), std::string::npos)
          << c.name << ": the last record carries the largest cycle number";
    }
  }
}

// A checkpoint whose generator record is damaged still holds its world, but cannot resume its
// run: the run says so and shows the new seed, and refuses to continue a log with it.
TEST_F(BatchTest, ADamagedGeneratorIsSaidAndNeverContinuesALog) {
  ASSERT_EQ(tavo("batch --cycles 5 --seed 3 --save ck.sav --log run.log " + grass).status, 0);
  const std::string good = folder.read("ck.sav");
  const std::string log = folder.read("run.log");
  // A sound record has length 16 followed by 16 bytes. The cuts leave one byte of the length, the
  // length alone, or an increment that is one byte short; the patched lengths disagree with the 16
  // bytes that follow.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut in the length word", good.substr(0, generatorAt + 1)},
      {"cut after the length word", good.substr(0, generatorAt + 2)},
      {"cut in the increment", good.substr(0, generatorAt + 17)},
      {"length 15", patched(good, generatorAt, 15, 2)},
      {"length 17", patched(good, generatorAt, 17, 2)},
      {"length 0xffff", patched(good, generatorAt, 0xFFFF, 2)},
  };
  for (const auto& c : cases) {
    folder.make("d.sav", c.bytes);
    const Finished run = tavo("batch --load d.sav --cycles 3");
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    std::smatch seed;
    // Digits are required, so `seed=resumed` does not match. The match refers into `run.out`,
    // which must stay alive as long as `seed` is used.
    ASSERT_TRUE(std::regex_search(run.out, seed, std::regex("seed=([0-9]+)"))) << run.out;
    // The warning must name the same seed as the summary, as that seed is what lets the new run be
    // repeated.
    EXPECT_EQ(run.err, "tavo batch: d.sav: the generator record is damaged; seeded anew with " +
                           seed[1].str() + "\n")
        << c.name;

    // A new seed would not continue the run that wrote the log, so the same load that only warns
    // above is a failure once --append is given.
    const Finished appended = tavo("batch --load d.sav --cycles 3 --log run.log --append");
    EXPECT_EQ(appended.status, 1) << c.name;
    EXPECT_NE(appended.err.find("d.sav: the generator record is damaged"), std::string::npos)
        << c.name << ": " << appended.err;
    // Unchanged bytes matter for the loop as well, since each case tries to append to this same
    // log.
    EXPECT_EQ(folder.read("run.log"), log) << c.name;
  }
  // An empty record is no generator at all, and a seed given makes the record not matter.
  folder.make("d.sav", patched(good, generatorAt, 0, 2));
  EXPECT_EQ(tavo("batch --load d.sav --cycles 3").err, "");
  folder.make("d.sav", patched(good, generatorAt, 15, 2));
  // Kept last because it succeeds and so adds to run.log, which would break the comparisons above.
  EXPECT_EQ(tavo("batch --load d.sav --cycles 3 --seed 4 --log run.log --append").status, 0);
}

TEST_F(BatchTest, TheSameSeedGivesTheSameRunAndTheSummarySaysWhatHappened) {
  const Finished first = tavo("batch --cycles 200 --seed 11 --log a.log " + grass);
  const Finished again = tavo("batch --cycles 200 --seed 11 --log b.log " + grass);
  const Finished other = tavo("batch --cycles 200 --seed 12 --log c.log " + grass);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(folder.read("a.log"), folder.read("b.log"));
  EXPECT_NE(folder.read("a.log"), folder.read("c.log"));
  const std::string log = folder.read("a.log");
  // A record is 12 lines, so 200 cycles give 2400 line ends.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 200 * 12) << "a record for every cycle";
  // Matched against the whole of stdout, so the summary must be its only line.
  const std::regex summary(
      R"(cycles=200 seconds=[0-9.]+ rate=[0-9.]+ individuals=[0-9]+ species=[0-9]+ seed=11\n)");
  EXPECT_TRUE(std::regex_match(first.out, summary)) << first.out;
  EXPECT_EQ(first.err, "") << "no progress bar when stderr is not a terminal";
  EXPECT_FALSE(folder.exists("currdna.dnm")) << "the records live in memory";
}

TEST_F(BatchTest, WithoutASeedTheSeedUsedIsPrintedAndRepeatsTheRun) {
  const Finished first = tavo("batch --cycles 100 --log a.log " + grass);
  std::smatch found;
  // An ASSERT, because the second run is built from the captured seed and would mean nothing
  // without it.
  ASSERT_TRUE(std::regex_search(first.out, found, std::regex(R"(seed=([0-9]+))"))) << first.out;
  const Finished again =
      tavo("batch --cycles 100 --log b.log --seed " + found[1].str() + " " + grass);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(folder.read("a.log"), folder.read("b.log"));
}

// The promise of a checkpoint: a run stopped at any point and resumed gives the log a run
// without a stop gives, byte for byte.
TEST_F(BatchTest, ARunResumedFromItsSaveContinuesExactly) {
  ASSERT_EQ(tavo("batch --cycles 400 --seed 3 --log whole.log " + grass).status, 0);

  ASSERT_EQ(tavo("batch --cycles 150 --seed 3 --log parts.log --save half.sav " + grass).status, 0);
  // The save carries the number of the next cycle to run: from 1, after 150 cycles, it is 151.
  EXPECT_EQ(savedCycle("half.sav"), 151);
  // Neither seed, cell nor mutation is given again, so the logs can agree only if the save brings
  // back all that the run depends on. The parts add up to the whole: 150 + 250 = 400.
  const Finished rest = tavo("batch --cycles 250 --load half.sav --log parts.log --append");
  ASSERT_EQ(rest.status, 0) << rest.err;
  EXPECT_NE(rest.out.find("seed=resumed"), std::string::npos) << rest.out;
  EXPECT_EQ(folder.read("parts.log"), folder.read("whole.log"));
}

TEST_F(BatchTest, ARunKilledBetweenCheckpointsResumesIntoOneContinuousLog) {
  const std::string total = "6000";
  ASSERT_EQ(tavo("batch --cycles " + total + " --seed 5 --log whole.log " + grass).status, 0);

  // `start` takes the arguments one by one, so the contents of `grass` are spelled out here and
  // must be kept the same as that string, or the two logs will differ.
  const pid_t child =
      start({"--cycles", total, "--seed", "5", "--log", "killed.log", "--save", "ck.sav", "--every",
             "250", "--cell", "12,40=gress.cel", "--mutation", "20"});
  ASSERT_TRUE(eventually([&] { return savedCycle("ck.sav") > 1000; }))
      << "a checkpoint after some cycles";
  ::kill(child, SIGKILL);
  // The child must be gone before ck.sav is read, or a later checkpoint could replace the file
  // between reading its cycle and loading it.
  waitFor(child);
  const double cycle = savedCycle("ck.sav");
  ASSERT_GT(cycle, 1000);
  // 6000 cycles from cycle 1 end at 6001. A save at that number means that no cycle is left to
  // resume, so there is nothing to test.
  if (cycle >= 6001) GTEST_SKIP() << "the run ended before it could be killed";
  // A checkpoint at cycle 1251, for example, leaves 4750 cycles.
  const auto left = static_cast<long long>(6001 - cycle);
  const Finished rest =
      tavo("batch --cycles " + std::to_string(left) + " --load ck.sav --log killed.log --append");
  ASSERT_EQ(rest.status, 0) << rest.err;
  // The killed run may have logged cycles after its last checkpoint. The resumed run does those
  // again, so the logs are equal only if each such record ends up in the file once.
  EXPECT_EQ(folder.read("killed.log"), folder.read("whole.log"));
  // A kill that lands while a checkpoint is being written leaves that one temporary file (a later
  // save clears it away once it is a minute old); nothing else is left.
  int temporaries = 0;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    if (entry.path().filename().string().rfind(".tavo-save-", 0) == 0) ++temporaries;
  EXPECT_LE(temporaries, 1) << "temporary files left";
}

TEST_F(BatchTest, SigtermFinishesTheCycleThenSavesAndLogs) {
  // The largest count a fresh world accepts, so the run will not end by itself before the signal
  // comes.
  const pid_t child = start({"--cycles", "9007199254740990", "--seed", "1", "--log", "l.log",
                             "--save", "end.sav", "--cell", "12,40=gress.cel"});
  // Waiting for bytes in the log makes sure the run is already counting cycles when the signal is
  // sent.
  ASSERT_TRUE(eventually(
      [&] { return fs::exists(folder / "l.log") && fs::file_size(folder / "l.log") > 0; }));
  ::kill(child, SIGTERM);
  // 128 + 15, the status a shell reports for a process ended by SIGTERM.
  EXPECT_EQ(waitFor(child), 143);
  const double cycle = savedCycle("end.sav");
  ASSERT_GT(cycle, 1);
  // The log and the save stand at the same cycle: the last record is the saved world's.
  std::vector<std::string> lines;
  const std::string log = folder.read("l.log");
  for (std::size_t start = 0, end = 0; (end = log.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(log.substr(start, end - start));
  }
  // A whole number of 12-line records shows that the signal did not cut one short.
  ASSERT_EQ(lines.size() % 12, 0u);
  // The first line of a record is its cycle number between two spaces. With 36 lines, the last
  // record starts at index 24.
  EXPECT_EQ(lines[lines.size() - 12], " " + std::to_string(static_cast<long long>(cycle)) + " ");
}

// A record bears the number the world has reached after the cycle: from 1, the 10th, 20th and 30th
// cycles give 11, 21 and 31.
TEST_F(BatchTest, EveryKthCycleIsLoggedUnderItsOwnNumberAndExtinctionEndsEarly) {
  ASSERT_EQ(tavo("batch --cycles 30 --seed 2 --log-every 10 --log k.log " + grass).status, 0);
  const std::string log = folder.read("k.log");
  EXPECT_EQ(log.substr(0, 6), " 11 \r\n");
  EXPECT_NE(log.find(" 21 \r\n"), std::string::npos);
  EXPECT_NE(log.find(" 31 \r\n"), std::string::npos);

  // Grass cannot live on terrain 0: the map of zeros kills it in its first turn.
  folder.make("hav.kart", std::string(1840, '0'));
  const Finished run = tavo("batch --cycles 1000 --map hav.kart --stop-on-extinction " + grass);
  EXPECT_EQ(run.status, 0);
  // The space after the 1 matters: without it the text would also match cycles=1000, the run that
  // did not stop early.
  EXPECT_NE(run.out.find("cycles=1 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" extinct=yes"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tavo::testing
