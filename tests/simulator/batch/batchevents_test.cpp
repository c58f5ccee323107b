// Batch runs driven by an events file, run as scripts run them: what each kind of event does to
// the world and to the run's files, the lines refused before any cycle, --until, and the CSV
// and manifest that record a run.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/simulator/batch/batchtest.h"
#include "tests/support/loglines.h"

namespace tavo::testing {
namespace {

// Each record of a log as its twelve numbers.
std::vector<std::vector<long>> recordsOf(const std::string& log) {
  const std::optional<std::vector<std::string>> lines = logLines(log);
  std::vector<std::vector<long>> records;
  if (!lines) return records;
  for (std::size_t i = 0; i + 12 <= lines->size(); i += 12) {
    std::vector<long> record;
    for (std::size_t k = i; k < i + 12; ++k) record.push_back(std::stol((*lines)[k]));
    records.push_back(record);
  }
  return records;
}

std::vector<long> cyclesOf(const std::string& log) {
  std::vector<long> cycles;
  for (const std::vector<long>& record : recordsOf(log)) cycles.push_back(record[0]);
  return cycles;
}

using BatchEvents = BatchTest;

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
  EXPECT_TRUE(folder.read("b.sav").substr(0, plain.size()) == plain);
}

TEST_F(BatchEvents, EachEventActsBetweenTheCyclesItNames) {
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
  EXPECT_EQ(second[1][2], 300);
  for (const int cycle : {0, 3, 6, 9}) {
    const std::string name = "snap-" + std::to_string(cycle) + ".sav";
    EXPECT_EQ(savedCycle(name), cycle) << name;
  }
  EXPECT_FALSE(folder.exists("snap-1.sav"));
}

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
    EXPECT_EQ(run.out.rfind(c.summary, 0), 0u) << c.events << run.out;
    EXPECT_NE(run.out.find(" stopped=yes\n"), std::string::npos) << c.events << run.out;
  }
  folder.make("grow.events", "1 cell 12,40 gress.cel\nwhen individuals >= 30 stop\n");
  const Finished grown =
      tavo("batch --cycles 500 --seed 3 --events grow.events --quiet --log grow.log");
  const std::vector<std::vector<long>> records = recordsOf(folder.read("grow.log"));
  ASSERT_GE(records.size(), 2u);
  EXPECT_GE(records.back()[1], 30);
  EXPECT_LT(records[records.size() - 2][1], 30) << "the first cycle end where it holds";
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

TEST_F(BatchEvents, ALoadEventMovesTheCounterAndTheEventsAfterItWait) {
  ASSERT_EQ(tavo("batch --cycles 19 --seed 4 --cell 12,40=gress.cel --save at20.sav").status, 0);
  const std::string digest =
      commandOutput("sha256sum " + shellQuoted(folder.file("at20.sav"))).substr(0, 64);
  folder.make("run.events", "3 load at20.sav sha256 " + digest + "\n21 mutation 50\n");
  const Finished run = tavo("batch --cycles 5 --seed 4 --events run.events --log run.log");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::vector<long>> records = recordsOf(folder.read("run.log"));
  std::vector<long> cycles;
  for (const auto& record : records) cycles.push_back(record[0]);
  EXPECT_EQ(cycles, (std::vector<long>{2, 3, 21, 22, 23}));
  EXPECT_EQ(records[2][2], 10);
  EXPECT_EQ(records[3][2], 50);
}

TEST_F(BatchEvents, UntilRunsToACycleNumberAndAWorldThereRunsNothing) {
  const Finished first = tavo("batch --until 30 --seed 1 --cell 12,40=gress.cel --save w.sav");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out.rfind("cycles=29 ", 0), 0u) << first.out;
  EXPECT_EQ(savedCycle("w.sav"), 30);
  const std::string saved = folder.read("w.sav");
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
  EXPECT_EQ(python("[(i['option'], i['file']) for i in m['inputs']]"),
            "[('--cell', 'gress.cel'), ('--events', 'run.events'), ('--events line 1', "
            "'variert.kart')]\n");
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
  EXPECT_TRUE(folder.read("b.sav") == folder.read("a.sav")) << "the same world at the end";
}

}  // namespace
}  // namespace tavo::testing
