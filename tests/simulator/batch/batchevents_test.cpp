// Batch runs driven by an events file, run as scripts run them: what each kind of event does to
// the world and to the run's files, the lines refused before any cycle, --until, and the CSV
// and manifest that record a run.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/simulator/batch/batchtest.h"
#include "tests/support/loglines.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

// Each record of a log as its twelve numbers.
std::vector<std::vector<long>> recordsOf(const std::string& log) {
  // When logLines gives no value, the result is an empty list, so a test that expects records
  // fails at its own comparison.
  const std::optional<std::vector<std::string>> lines = logLines(log);
  std::vector<std::vector<long>> records;
  if (!lines) return records;
  // A record is twelve lines, and a shorter tail is left out: 30 lines give two records. std::stol
  // skips leading blanks and throws on a line without a number.
  for (std::size_t i = 0; i + 12 <= lines->size(); i += 12) {
    std::vector<long> record;
    for (std::size_t k = i; k < i + 12; ++k) record.push_back(std::stol((*lines)[k]));
    records.push_back(record);
  }
  return records;
}

// The first number of a record is its cycle. Tests that need more use recordsOf directly, where
// index 1 holds the individuals and index 2 the mutation.
std::vector<long> cyclesOf(const std::string& log) {
  std::vector<long> cycles;
  for (const std::vector<long>& record : recordsOf(log)) cycles.push_back(record[0]);
  return cycles;
}

using BatchEvents = BatchTest;

// Both runs share the seed and the cycle count, so a difference in their logs can only come from
// how the inputs arrive. The events file names the map last and the options name it first; at
// cycle 0 that order must not matter.
TEST_F(BatchEvents, EventsAtCycleZeroAreTheCommandLinesInputs) {
  folder.make("start.events", "0 cell 12,40 gress.cel\n0 mutation 20\n0 map variert.kart\n");
  const Finished options = tavo(
      "batch --cycles 60 --seed 5 --map variert.kart --cell 12,40=gress.cel --mutation 20 "
      "--log a.log --save a.sav");
  const Finished events =
      tavo("batch --cycles 60 --seed 5 --events start.events --log b.log --save b.sav");
  ASSERT_EQ(options.status, 0) << options.err;
  ASSERT_EQ(events.status, 0) << events.err;
  EXPECT_EQ(folder.read("b.log"), folder.read("a.log"));
  // The same world; the run with events keeps their state after it.
  const std::string plain = folder.read("a.sav");
  // Only the first plain.size() bytes of b.sav are compared. A b.sav shorter than that fails too,
  // because substr then gives fewer bytes. EXPECT_TRUE keeps a mismatch from printing two binary
  // images.
  EXPECT_TRUE(folder.read("b.sav").substr(0, plain.size()) == plain);
}

// The run starts at cycle 1, and an event at cycle n acts after the record numbered n. So
// first.log gets records 2 to 4, the log event at 4 sends 5 to 7 to the second file, and "log off"
// at 7 leaves 8 to 10 unwritten.
TEST_F(BatchEvents, EachEventActsBetweenTheCyclesItNames) {
  // The stepped line stands last although it starts at 0, and the file is still accepted. Quotes
  // let a log name hold a space, and {cycle} is replaced by the cycle of the snapshot.
  folder.make("run.events",
              "# grass, then more mutation, a second log, snapshots\n"
              "1 cell 12,40 gress.cel\n"
              "4 log \"second log.log\"\n"
              "5 mutation 300\n"
              "7 log off\n"
              "0:3:end save snap-{cycle}.sav\n");
  const Finished run = tavo("batch --cycles 9 --seed 2 --events run.events --log first.log");
  ASSERT_EQ(run.status, 0) << run.err;
  // The record written after cycle k carries k + 1.
  EXPECT_EQ(cyclesOf(folder.read("first.log")), (std::vector<long>{2, 3, 4}));
  const std::vector<std::vector<long>> second = recordsOf(folder.read("second log.log"));
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0][0], 5);
  EXPECT_EQ(second[0][2], 10) << "the record of cycle 5 comes before the event at 5";
  // Record 6 is the first one made after the mutation event at 5.
  EXPECT_EQ(second[1][2], 300);
  // 0:3:end means cycle 0 and every third cycle after it. Nine cycles end the run at 10, so 9 is
  // the last snapshot.
  for (const int cycle : {0, 3, 6, 9}) {
    const std::string name = "snap-" + std::to_string(cycle) + ".sav";
    EXPECT_EQ(savedCycle(name), cycle) << name;
  }
  EXPECT_FALSE(folder.exists("snap-1.sav"));
}

// A world starts at cycle 1, so a stop at 7 leaves six cycles run. A condition is tested at the
// end of a cycle, which is why the empty world of the third case still counts one.
TEST_F(BatchEvents, StopAndConditionsEndTheRunAtTheirMoment) {
  const struct {
    const char* events;
    const char* summary;  // what the summary line begins with
  } cases[] = {
      {"7 stop\n", "cycles=6 "},
      {"1 cell 12,40 gress.cel\nwhen individuals >= 30 stop\n", ""},
      {"when extinct stop\n", "cycles=1 "},
  };
  for (const auto& c : cases) {
    folder.make("stop.events", c.events);
    const Finished run = tavo("batch --cycles 500 --seed 3 --events stop.events --quiet");
    EXPECT_EQ(run.status, 0) << c.events << run.err;
    // rfind with position 0 tests for a prefix. The empty prefix of the second case matches
    // whatever is printed, so that case leaves the number of cycles open.
    EXPECT_EQ(run.out.rfind(c.summary, 0), 0u) << c.events << run.out;
    EXPECT_NE(run.out.find(" stopped=yes\n"), std::string::npos) << c.events << run.out;
  }
  folder.make("grow.events", "1 cell 12,40 gress.cel\nwhen individuals >= 30 stop\n");
  const Finished grown =
      tavo("batch --cycles 500 --seed 3 --events grow.events --quiet --log grow.log");
  const std::vector<std::vector<long>> records = recordsOf(folder.read("grow.log"));
  ASSERT_GE(records.size(), 2u);
  // The cycle that reaches 30 individuals is still logged before the run ends, so it is the last
  // record and the one before it must lie below 30.
  EXPECT_GE(records.back()[1], 30);
  EXPECT_LT(records[records.size() - 2][1], 30) << "the first cycle end where it holds";
}

// A cell that tolerates no terrain: it is gone at its first turn.
const std::string intolerant = "0000000000000000012803020f05080f0f0f0f0f";

TEST_F(BatchEvents, LineageConditionsCountTheRootsAndTaxaAndAfterArmsThemLater) {
  const std::string fullWorld = std::string(TAVO_SOURCE_DIR) + "/bench/data/gress-full.sav";
  const struct {
    std::string events;
    std::string start;
    const char* summary;  // what the summary line begins with; "" for a run not stopped
  } cases[] = {
      // The intolerant founder goes at once, grass is the one root left.
      {"0 cell 5,5 genes " + intolerant + "\nwhen roots <= 1 stop\n", "--cell 12,40=gress.cel",
       "cycles=1 "},
      {"0 cell 5,5 genes " + intolerant + "\nafter 40 when roots <= 1 stop\n",
       "--cell 12,40=gress.cel", "cycles=39 "},
      {"0 cell 5,5 genes " + intolerant + "\nafter 30 when extinct stop\n", "", "cycles=29 "},
      // Without the events file's lineage the roots would count 0 and stop the run at once: a
      // full world holds a root for each of its many gene records.
      {"when roots <= 1 stop\n", "--load " + fullWorld, ""},
      {"when taxa <= 10 stop\n", "--load " + fullWorld, ""},
      {"when taxa >= 10 stop\n", "--load " + fullWorld, "cycles=1 "},
  };
  for (const auto& c : cases) {
    folder.make("lineage.events", c.events);
    const Finished run =
        tavo("batch --cycles 60 --seed 3 --events lineage.events --quiet " + c.start);
    EXPECT_EQ(run.status, 0) << c.events << run.err;
    if (*c.summary == 0) {
      EXPECT_EQ(run.out.rfind("cycles=60 ", 0), 0u) << c.events << run.out;
      EXPECT_EQ(run.out.find("stopped=yes"), std::string::npos) << c.events << run.out;
    } else {
      EXPECT_EQ(run.out.rfind(c.summary, 0), 0u) << c.events << run.out;
      EXPECT_NE(run.out.find(" stopped=yes\n"), std::string::npos) << c.events << run.out;
    }
  }
}

TEST_F(BatchEvents, AResumedRunKeepsItsLineageConditionArmed) {
  // The checkpoint at cycle 21 holds the lineage; the resumed run stops where the unbroken one
  // does, at cycle 40.
  folder.make("lineage.events",
              "0 cell 5,5 genes " + intolerant + "\nafter 41 when roots <= 1 save end.sav\n");
  const Finished whole =
      tavo("batch --cycles 60 --seed 4 --events lineage.events --cell 12,40=gress.cel --quiet");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string unbroken = folder.read("end.sav");
  std::filesystem::remove(folder.file("end.sav"));
  ASSERT_EQ(tavo("batch --cycles 20 --seed 4 --events lineage.events --cell 12,40=gress.cel "
                 "--quiet --save ck.sav")
                .status,
            0);
  EXPECT_FALSE(folder.exists("end.sav"));
  const Finished resumed = tavo("batch --cycles 40 --load ck.sav --events lineage.events --quiet");
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(folder.read("end.sav"), unbroken);
}

TEST_F(BatchEvents, ABadLineIsAUsageErrorBeforeAnyCycle) {
  const struct {
    std::string events;
    const char* message;
  } cases[] = {
      {"5 mutation 3\n\n7 mutate 3\n", "run.events:3: unknown action \"mutate\""},
      {"5 pause\n", "run.events:1: a batch run cannot pause"},
      {"9 stop\n5 stop\n", "run.events:2: cycle 5 comes after cycle 9 with no load between"},
      {"1 mutation 3\n5 save \"\"\n", "run.events:2: a file name cannot be empty"},
      {"5 log \"\" append\n", "run.events:1: a file name cannot be empty"},
      {"5 cell 1,1 \"\"\n", "run.events:1: a file name cannot be empty"},
      // The terminal that shows the message is never retitled by it, and a NUL does not cut it.
      {"5 mutate\x1b]0;PWNED\x07\n", "run.events:1: unknown action \"mutate\\x1b]0;PWNED\\x07\"\n"},
      {std::string("5 stop x\0y\n", 11), "run.events:1: unexpected \"x\\x00y\" at the end"},
  };
  for (const auto& c : cases) {
    folder.make("run.events", c.events);
    const Finished run = tavo("batch --cycles 5 --events run.events --log x.log --save x.sav");
    EXPECT_EQ(run.status, 2) << c.events;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find_first_of(std::string("\x1b\x07\0", 3)), std::string::npos) << run.err;
    EXPECT_FALSE(folder.exists("x.log")) << c.events;
    EXPECT_FALSE(folder.exists("x.sav")) << c.events;
  }
  const Finished missing = tavo("batch --cycles 5 --events none.events");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.events"), std::string::npos) << missing.err;
}

TEST_F(BatchEvents, AFileAnEventCannotUseEndsTheRunWithTheLogWrittenAndNoSaveOverwritten) {
  ASSERT_EQ(tavo("batch --cycles 3 --seed 1 --save old.sav").status, 0);
  const std::string old = folder.read("old.sav");
  const struct {
    const char* events;
    const char* named;
  } cases[] = {
      {"4 cell 1,1 missing.cel\n", "missing.cel"},
      {"4 map missing.kart\n", "missing.kart"},
      {"4 load old.sav sha256 "
       "0000000000000000000000000000000000000000000000000000000000000000\n",
       "old.sav: its SHA-256 is"},
      {"4 load variert.kart\n", "variert.kart: not a valid status file"},
      {"4 log notes.txt\n", "notes.txt: the log is not empty"},
  };
  folder.make("notes.txt", "notes\n");
  for (const auto& c : cases) {
    folder.make("run.events", c.events);
    std::filesystem::remove(folder / "run.log");
    const Finished run =
        tavo("batch --cycles 9 --seed 1 --events run.events --log run.log --save old.sav");
    EXPECT_EQ(run.status, 1) << c.events;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << c.events << run.err;
    EXPECT_EQ(cyclesOf(folder.read("run.log")), (std::vector<long>{2, 3, 4})) << c.events;
    EXPECT_EQ(folder.read("old.sav"), old) << c.events;
    EXPECT_FALSE(folder.exists("missing.cel")) << "never created";
  }
}

// Nineteen cycles from cycle 1 give a world at 20, and loading it at 3 moves the counter from 3 to
// 20. The load does not use up any of the five cycles: two run before it and three after, which
// gives records 2, 3, 21, 22 and 23.
TEST_F(BatchEvents, ALoadEventMovesTheCounterAndTheEventsAfterItWait) {
  ASSERT_EQ(tavo("batch --cycles 19 --seed 4 --cell 12,40=gress.cel --save at20.sav").status, 0);
  // sha256sum prints the 64 hex digits first and the file name after them, so the cut keeps the
  // digest alone.
  const std::string digest =
      commandOutput("sha256sum " + shellQuoted(folder.file("at20.sav"))).substr(0, 64);
  folder.make("run.events", "3 load at20.sav sha256 " + digest + "\n21 mutation 50\n");
  const Finished run = tavo("batch --cycles 5 --seed 4 --events run.events --log run.log");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::vector<long>> records = recordsOf(folder.read("run.log"));
  std::vector<long> cycles;
  for (const auto& record : records) cycles.push_back(record[0]);
  EXPECT_EQ(cycles, (std::vector<long>{2, 3, 21, 22, 23}));
  // The event at 21 acts after record 21, which therefore still shows mutation 10; record 22 is
  // the first with 50.
  EXPECT_EQ(records[2][2], 10);
  EXPECT_EQ(records[3][2], 50);
}

// --until names the cycle number to reach, not a count of cycles: from 1 to 30 is 29 cycles.
TEST_F(BatchEvents, UntilRunsToACycleNumberAndAWorldThereRunsNothing) {
  const Finished first = tavo("batch --until 30 --seed 1 --cell 12,40=gress.cel --save w.sav");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out.rfind("cycles=29 ", 0), 0u) << first.out;
  EXPECT_EQ(savedCycle("w.sav"), 30);
  const std::string saved = folder.read("w.sav");
  // The loaded world already stands at 30, so the run succeeds with a note on stderr. w.sav is
  // both input and output here and must keep its bytes.
  const Finished again = tavo("batch --until 30 --load w.sav --save w.sav");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.rfind("cycles=0 ", 0), 0u) << again.out;
  EXPECT_NE(again.err.find("at or past --until 30"), std::string::npos) << again.err;
  EXPECT_EQ(folder.read("w.sav"), saved);
  const Finished both = tavo("batch --until 30 --cycles 5");
  EXPECT_EQ(both.status, 2);
}

TEST_F(BatchEvents, TheCsvHoldsTheLogsRecordsAndResumesLikeIt) {
  const std::string grass = " --seed 9 --cell 12,40=gress.cel --log-every 3 ";
  ASSERT_EQ(tavo("batch --cycles 40" + grass + "--log whole.log --csv whole.csv").status, 0);
  EXPECT_EQ(folder.read("whole.csv"),
            commandOutput(std::string(TAVO_BIN_DIR) + "/tavostat --csv - " +
                          shellQuoted(folder.file("whole.log"))));
  // A checkpoint at cycle 20, rows written past it by a run that was then lost, and the resume.
  ASSERT_EQ(tavo("batch --cycles 19" + grass + "--csv part.csv --save ck.sav").status, 0);
  // Without --save this run leaves ck.sav at 20 while part.csv gains rows 22 and 25. The step of 3
  // follows the world's cycle number and does not start over at a load: 19, 22, 25 as in the
  // unbroken run. Those two rows are the ones the resume removes.
  ASSERT_EQ(tavo("batch --cycles 6 --log-every 3 --load ck.sav --csv part.csv --append").status, 0);
  const Finished resumed =
      tavo("batch --until 41 --log-every 3 --load ck.sav --csv part.csv --append");
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_NE(resumed.err.find("removed 2 record(s) logged after cycle 20"), std::string::npos)
      << resumed.err;
  EXPECT_EQ(folder.read("part.csv"), folder.read("whole.csv"));
  folder.make("notes.csv", "cycle,individuals\n1,2\n");
  const Finished other = tavo("batch --cycles 3 --load ck.sav --csv notes.csv --append");
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("notes.csv: not a CSV file of the log's records"), std::string::npos)
      << other.err;
}

TEST_F(BatchEvents, TheManifestNamesTheRunsInputsAndWhatCameOfIt) {
  folder.make("run.events", "5 map variert.kart\n");
  const Finished run = tavo(
      "batch --cycles 10 --seed 77 --cell 12,40=gress.cel --events run.events --manifest "
      "run.json --save run.sav");
  ASSERT_EQ(run.status, 0) << run.err;
  // The script runs inside the test folder so that run.json opens by its bare name. 2>&1 puts a
  // Python error into the compared text, where a failed test shows it.
  const auto python = [&](const std::string& expression) {
    return commandOutput(
        "cd " + shellQuoted(folder.path().string()) + " && /usr/bin/python3 -c " +
        shellQuoted("import json\nm = json.load(open('run.json'))\nprint(" + expression + ")") +
        " 2>&1");
  };
  const auto digest = [&](const char* file) {
    return commandOutput("sha256sum " + shellQuoted(folder.file(file))).substr(0, 64);
  };
  EXPECT_EQ(python("m['seed'], m['first_cycle'], m['last_cycle'], m['finished']"),
            "77 1 11 True\n");
  // A file named by an event is listed as well, labelled with the line of the events file that
  // names it.
  EXPECT_EQ(python("[(i['option'], i['file']) for i in m['inputs']]"),
            "[('--cell', 'gress.cel'), ('--events', 'run.events'), ('--events line 1', "
            "'variert.kart')]\n");
  // The digests come in the same order as the files above, and the last line break is the one
  // print adds.
  EXPECT_EQ(python("' '.join(i['sha256'] for i in m['inputs'])"),
            digest("gress.cel") + " " + digest("run.events") + " " + digest("variert.kart") + "\n");
  EXPECT_EQ(python("m['command_line'][1:4], m['summary']['cycles']"),
            "['batch', '--cycles', '10'] 10\n");
}

// A run killed between two checkpoints, resumed from the last one with its events file: the logs
// it switched between and the world it ends with are the unbroken run's, byte for byte.
TEST_F(BatchEvents, AResumedRunGoesOnWithItsEventsAsTheUnbrokenOne) {
  const auto eventsFor = [&](const std::string& run) {
    folder.make(run + ".events",
                "1 cell 12,40 gress.cel\n"
                "0:60:end mutation 30\n"
                "30:60 mutation 10\n"
                "when individuals >= 200 mutation 100\n"
                "250 log " +
                    run +
                    "-second.log\n"
                    "300 log off\n"
                    "340 log " +
                    run + "-third.log\n");
  };
  eventsFor("a");
  eventsFor("b");
  const Finished whole =
      tavo("batch --seed 6 --until 401 --events a.events --log a.log --save a.sav");
  ASSERT_EQ(whole.status, 0) << whole.err;
  // The checkpoint at 321, then cycles that were lost with the run that logged them.
  ASSERT_EQ(tavo("batch --seed 6 --until 321 --events b.events --log b.log --save ck.sav").status,
            0);
  ASSERT_EQ(tavo("batch --until 361 --load ck.sav --events b.events --append").status, 0);
  const Finished resumed =
      tavo("batch --until 401 --load ck.sav --events b.events --append --save b.sav");
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(folder.read("b.log"), folder.read("a.log"));
  EXPECT_EQ(folder.read("b-second.log"), folder.read("a-second.log"));
  EXPECT_EQ(folder.read("b-third.log"), folder.read("a-third.log"));
  EXPECT_EQ(cyclesOf(folder.read("a-third.log")).size(), 61u);
  // The same world at the end; the events' state after it names each run's own third log.
  const std::string unbroken = folder.read("a.sav");
  const std::string broken = folder.read("b.sav");
  const std::size_t events = unbroken.find("TAVOEVNT");
  ASSERT_NE(events, std::string::npos);
  EXPECT_EQ(broken.find("TAVOEVNT"), events);
  EXPECT_TRUE(broken.substr(0, events) == unbroken.substr(0, events))
      << "the same world at the end";
  EXPECT_NE(broken.find("b-third.log"), std::string::npos);
}

// The names of the files in a folder, but the test's own.
std::set<std::string> outputsIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "stderr.txt" && name != "gress.cel" &&
        name != "variert.kart" && name.find(".events") == std::string::npos)
      names.insert(name);
  }
  return names;
}

// Moves the outputs of a run into a folder of their own, to compare with those of another.
void keepOutputs(const fs::path& folder, const fs::path& kept) {
  fs::create_directory(kept);
  for (const std::string& name : outputsIn(folder)) fs::rename(folder / name, kept / name);
}

// A save that an event writes in the middle of a moment, with events before and after it in
// file order at that moment (a condition met at that cycle's end among them): resumed from it,
// the run writes what the unbroken run writes, byte for byte, and no file more.
TEST_F(BatchEvents, EverySaveOfAnEventsRunIsAPlaceToResumeFrom) {
  folder.make("run.events",
              "1 cell 12,40 gress.cel\n"
              "0:50:end mutation 30\n"
              "when individuals >= 40 save peak-{cycle}.sav\n"
              "100 mutation 5\n"
              "100 save mid-{cycle}.sav\n"
              "100 mutation 70\n"
              "0:25:end save snap-{cycle}.sav\n"
              "100 log second.log\n"
              "150 log off\n"
              "when individuals >= 60 mutation 20\n");
  const std::string outputs =
      " --log a.log --save a.sav --diversity d.csv --phylogeny p.csv --newick t.nwk";
  const Finished whole = tavo("batch --seed 8 --until 201 --events run.events" + outputs);
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_TRUE(folder.exists("mid-100.sav"));
  const fs::path unbroken = folder / "unbroken";
  keepOutputs(folder.path(), unbroken);

  // The run that was lost went on past the save; the one resumed from it goes to the end.
  ASSERT_EQ(tavo("batch --seed 8 --until 131 --events run.events" + outputs).status, 0);
  const Finished resumed =
      tavo("batch --load mid-100.sav --events run.events --append --until 201" + outputs);
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(outputsIn(folder.path()), outputsIn(unbroken));
  for (const std::string& name : outputsIn(unbroken))
    EXPECT_TRUE(folder.read(name) == TempFolder::contents((unbroken / name).string()))
        << name << " differs";
}

// Logs that events switch between, resumed from a save before the switch and from one between
// the switches: each log holds what the unbroken run wrote into it.
TEST_F(BatchEvents, AResumeWritesEveryLogAnEventSwitchedOn) {
  folder.make("run.events", "1 cell 12,40 gress.cel\n30 log b.log\n60 log a.log append\n");
  const std::string run = "batch --seed 3 --events run.events --log a.log";
  ASSERT_EQ(tavo(run + " --until 81").status, 0);
  const std::string a = folder.read("a.log");
  const std::string b = folder.read("b.log");
  EXPECT_EQ(cyclesOf(a).size(), 29u + 21u);
  for (const int from : {11, 41}) {
    fs::remove(folder / "a.log");
    fs::remove(folder / "b.log");
    ASSERT_EQ(tavo(run + " --until " + std::to_string(from) + " --save ck.sav").status, 0) << from;
    // Cycles past the checkpoint that a killed run logged, then the resume.
    ASSERT_EQ(
        tavo("batch --load ck.sav --events run.events --log a.log --append --until 70").status, 0)
        << from;
    const Finished resumed =
        tavo("batch --load ck.sav --events run.events --log a.log --append --until 81");
    ASSERT_EQ(resumed.status, 0) << from << resumed.err;
    EXPECT_EQ(cyclesOf(folder.read("a.log")), cyclesOf(a)) << "from " << from;
    EXPECT_EQ(folder.read("a.log"), a) << "from " << from;
    EXPECT_EQ(folder.read("b.log"), b) << "from " << from;
  }
}

// Every run ends: loads back and forth with no cycle between end the run naming the line, and
// a run to a cycle number refuses a load that sets the counter back, before the run when the
// file is there, else when the load acts.
TEST_F(BatchEvents, EventsThatWouldNeverLetTheRunEndEndIt) {
  ASSERT_EQ(tavo("batch --until 11 --seed 1 --cell 12,40=gress.cel --save at11.sav").status, 0);
  ASSERT_EQ(tavo("batch --until 12 --seed 1 --cell 12,40=gress.cel --save at12.sav").status, 0);
  const struct {
    const char* name;
    const char* events;
    const char* length;  // --cycles or --until
    int status;
    const char* said;
  } cases[] = {
      {"back and forth", "0:1 load at11.sav\n0:1 load at12.sav\n", "--cycles 5", 1,
       "tavo batch: run.events:1: the counter is set back to cycle 11, whose events have acted, "
       "with no cycle run since"},
      {"a repeating load back with --until", "15:1:end load at11.sav\n", "--until 30", 2,
       "tavo batch: run.events:1: the load sets the counter back to cycle 11 when it acts at "
       "cycle 30; with --until 30 the run might never end\n"},
      {"one load back with --until", "5 mutation 3\n20 load at12.sav\n", "--until 30", 2,
       "tavo batch: run.events:2: the load sets the counter back to cycle 12 when it acts at "
       "cycle 20"},
      {"a load of a save the run writes", "5 save at5.sav\n15 load at5.sav\n", "--until 30", 1,
       "tavo batch: run.events:2: the load sets the counter back from cycle 15 to 5; with "
       "--until 30 the run might never end\n"},
  };
  for (const auto& c : cases) {
    folder.make("run.events", c.events);
    fs::remove(folder / "at5.sav");
    fs::remove(folder / "run.log");
    const Finished run = tavo(std::string("batch --seed 2 --cell 12,40=gress.cel --events "
                                          "run.events --log run.log --quiet ") +
                              c.length);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << ": " << run.err;
    if (c.status == 2) {
      EXPECT_FALSE(folder.exists("run.log")) << c.name;
    }
  }
  // The same load back with a number of cycles ends with them.
  folder.make("run.events", "15:1:end load at11.sav\n");
  const Finished counted = tavo("batch --seed 2 --events run.events --cycles 30 --quiet");
  EXPECT_EQ(counted.status, 0) << counted.err;
  EXPECT_EQ(counted.out.rfind("cycles=30 ", 0), 0u) << counted.out;
}

// A hundred thousand events at every moment: each cycle acts them all, in file order.
TEST_F(BatchEvents, AHundredThousandRepeatingEventsActAtEveryMoment) {
  std::string text = "1 cell 12,40 gress.cel\n";
  for (int i = 0; i < 100000; ++i) text += "0:1:end mutation " + std::to_string(i % 300) + "\n";
  text += "0:1:end mutation 123\n";
  folder.make("many.events", text);
  folder.make("one.events", "1 cell 12,40 gress.cel\n0:1:end mutation 123\n");
  ASSERT_EQ(tavo("batch --seed 4 --cycles 8 --events many.events --log many.log --quiet").status,
            0);
  ASSERT_EQ(tavo("batch --seed 4 --cycles 8 --events one.events --log one.log --quiet").status, 0);
  EXPECT_EQ(folder.read("many.log"), folder.read("one.log"));
}

}  // namespace
}  // namespace tavo::testing
