// The files a batch run writes: checked before its first cycle, locked for the whole run, never
// two at once, a log cut only when it is one, and the world never thrown away at the end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "simulator/core/statusimage.h"
#include "simulator/runfiles/statusfile.h"
#include "tests/simulator/batch/batchtest.h"
#include "tests/support/folderfiles.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

const std::string grass = "--cell 12,40=gress.cel --mutation 20";

TEST_F(BatchTest, TwoOutputsThatAreOneFileAreRefused) {
  fs::create_directory(folder / "d");
  folder.make("x", "");
  fs::create_symlink("x", folder / "link");
  fs::create_symlink("missing", folder / "dangling");
  fs::create_hard_link(folder / "x", folder / "hard");
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--log x --save x", "x: --log and --save are one file"},
      {"--log y --save ./y", "./y: --log and --save are one file"},
      {"--log y --save d/../y", "d/../y: --log and --save are one file"},
      {"--log x --save link", "link: --log and --save are one file"},
      {"--log missing --save dangling", "dangling: --log and --save are one file"},
      {"--log x --save hard", "hard: --log and --save are one file"},
      {"--save p.csv --phylogeny p.csv", "p.csv: --save and --phylogeny are one file"},
      {"--log x --diversity link", "link: --log and --diversity are one file"},
      {"--save x --population x", "x: --save and --population are one file"},
      {"--population p.csv --phylogeny ./p.csv",
       "p.csv: --phylogeny and --population are one file"},
  };
  const std::set<std::string> before = testing::namesIn(folder.path());
  for (const auto& c : cases) {
    const Finished run = tavo(std::string("batch --cycles 3 ") + c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.err, std::string("tavo batch: ") + c.message + "\n") << c.arguments;
  }
  fs::remove(folder / "stderr.txt");
  EXPECT_EQ(testing::namesIn(folder.path()), before) << "nothing written";

  // The world is read before anything is written: resuming into one checkpoint is the usual way.
  ASSERT_EQ(tavo("batch --cycles 5 --seed 1 --save ck.sav " + grass).status, 0);
  const Finished resumed = tavo("batch --cycles 5 --load ck.sav --save ck.sav");
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(readStatusFile(folder.file("ck.sav"))->cycleNumber, 11);
}

// What an events file writes is checked with the options' outputs and every input before the
// first cycle: nothing runs and nothing is written. The log an event switches to may be --log's,
// a world saved may go over a world loaded, and two saves of one name are one file.
TEST_F(BatchTest, EventsMayWriteNeitherOntoAnOutputNorOntoAnInput) {
  ASSERT_EQ(tavo("batch --cycles 3 --seed 1 --save start.sav " + grass).status, 0);
  const std::string start = folder.read("start.sav");
  folder.make("notes.txt", "notes\n");
  const struct {
    const char* events;
    const char* arguments;
    const char* message;  // empty: the run goes
  } cases[] = {
      {"10 save run.log", "--log run.log", "run.log: --log and --events line 1 are one file"},
      {"10 log ck.sav", "--save ck.sav --every 10",
       "ck.sav: --save and --events line 1 are one file"},
      {"10 save run.csv", "--csv run.csv", "run.csv: --csv and --events line 1 are one file"},
      {"10 save e.ev", "", "e.ev: --events line 1 and --events are one file"},
      {"10 save snap-{cycle}.sav", "--save snap-10.sav",
       "snap-{cycle}.sav: --save and --events line 1 are one file"},
      {"10 save pop-{cycle}.csv", "--population pop-{cycle}.csv --snapshot-every 5",
       "pop-{cycle}.csv: --population and --events line 1 are one file"},
      {"10 save gress.cel", "", "gress.cel: --events line 1 and --cell are one file"},
      {"10 log variert.kart", "--map variert.kart",
       "variert.kart: --events line 1 and --map are one file"},
      {"10 log start.sav", "--load start.sav",
       "start.sav: --events line 1 and --load are one file"},
      {"5 cell 3,3 notes.txt\n10 save notes.txt", "",
       "notes.txt: --events line 2 and --events line 1 are one file"},
      {"", "--save e.ev", "e.ev: --save and --events are one file"},
      {"", "--save gress.cel", "gress.cel: --save and --cell are one file"},
      {"", "--log start.sav", "start.sav: --log and --load are one file"},
      {"10 log run.log append\n20 log run.log append", "--log run.log", ""},
      {"10 save start.sav", "--load start.sav", ""},
      {"10 save start.sav", "--save start.sav",
       "start.sav: --save and --events line 1 are one file"},
      {"10 save same.sav\n20 save same.sav", "", ""},
  };
  for (const auto& c : cases) {
    folder.make("e.ev", std::string(c.events) + "\n");
    folder.make("start.sav", start);
    for (const char* name : {"run.log", "run.csv", "ck.sav", "snap-10.sav", "same.sav"})
      fs::remove(folder / name);
    const std::string arguments = std::string(c.arguments).find("--load") != std::string::npos
                                      ? c.arguments
                                      : std::string("--load start.sav ") + c.arguments;
    std::string command = "batch --cycles 30 --quiet --events e.ev " + arguments;
    command += " " + grass;
    const Finished run = tavo(command);
    if (std::string(c.message).empty()) {
      EXPECT_EQ(run.status, 0) << c.events << " " << c.arguments << ": " << run.err;
      continue;
    }
    EXPECT_EQ(run.status, 2) << c.events << " " << c.arguments;
    EXPECT_EQ(run.err, std::string("tavo batch: ") + c.message + "\n")
        << c.events << " " << c.arguments;
    EXPECT_EQ(folder.read("start.sav"), start) << c.events;
    EXPECT_EQ(folder.read("e.ev"), std::string(c.events) + "\n") << c.events;
    for (const char* name : {"run.log", "run.csv", "ck.sav", "snap-10.sav"})
      EXPECT_FALSE(folder.exists(name)) << c.events << ": " << name;
  }
  EXPECT_EQ(folder.read("notes.txt"), "notes\n");
}

// Every output can be made, or the run fails at once, before any file is touched (the runs
// would last for ever if they began).
TEST_F(BatchTest, EveryOutputIsCheckedBeforeTheFirstCycle) {
  fs::create_directory(folder / "d");
  folder.make("file", "");
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--log ny.log --save d", "d: failure 75: Path/File access error"},
      {"--log ny.log --save borte/x.sav", "borte/x.sav: failure 76: Path not found"},
      {"--log ny.log --save file/x.sav", "file/x.sav: failure 76: Path not found"},
      {"--save ny.sav --log d", "d: failure 75: Path/File access error"},
      {"--save ny.sav --log borte/x.log", "borte/x.log: failure 76: Path not found"},
      {"--log ny.log --phylogeny d", "d: failure 75: Path/File access error"},
      {"--log ny.log --diversity borte/d.csv", "borte/d.csv: failure 76: Path not found"},
  };
  const std::set<std::string> before = testing::namesIn(folder.path());
  for (const auto& c : cases) {
    const Finished run = tavo(std::string("batch --cycles 9007199254740990 ") + c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.err, std::string("tavo batch: ") + c.message + "\n") << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
  }
  fs::remove(folder / "stderr.txt");
  EXPECT_EQ(testing::namesIn(folder.path()), before) << "nothing written, no lock left";
}

// A run holds each of its outputs until it ends: a second run on one of them fails at once,
// naming it; a run with other outputs in the same folder goes on beside it.
TEST_F(BatchTest, ASecondRunOnAnOutputFailsAtStart) {
  fs::create_symlink("s.sav", folder / "link.sav");
  const pid_t first = start({"--cycles", "9007199254740990", "--seed", "1", "--log", "l.log",
                             "--save", "s.sav", "--cell", "12,40=gress.cel", "--phylogeny", "p.csv",
                             "--diversity", "d.csv", "--population", "pop.csv", "--quiet"});
  ASSERT_TRUE(eventually(
      [&] { return fs::exists(folder / "l.log") && fs::file_size(folder / "l.log") > 0; }));
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--log l.log --append", "l.log: in use by another run"},
      {"--save s.sav", "s.sav: in use by another run"},
      {"--save link.sav", "link.sav: in use by another run"},
      {"--log ./l.log --append --save other.sav", "./l.log: in use by another run"},
      {"--phylogeny p.csv", "p.csv: in use by another run"},
      {"--diversity d.csv --append", "d.csv: in use by another run"},
      {"--population pop.csv", "pop.csv: in use by another run"},
  };
  for (const auto& c : cases) {
    const Finished run = tavo(std::string("batch --cycles 3 ") + c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.err, std::string("tavo batch: ") + c.message + "\n") << c.arguments;
  }
  EXPECT_FALSE(folder.exists("other.sav")) << "a refused run writes none of its outputs";
  const Finished beside = tavo("batch --cycles 3 --log other.log --save other.sav");
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_FALSE(folder.exists("other.sav.lock")) << "its lock goes with it";

  ::kill(first, SIGINT);
  EXPECT_EQ(waitFor(first), 130);
  EXPECT_FALSE(folder.exists("s.sav.lock"));
  // A lock file left by a killed run holds nobody: the next run takes it and removes it.
  folder.make("s.sav.lock", "");
  EXPECT_EQ(tavo("batch --cycles 3 --load s.sav --log l.log --append --save s.sav").status, 0);
  EXPECT_FALSE(folder.exists("s.sav.lock"));
}

// Cutting a log back to a checkpoint removes records from its end: only a statistics log is
// cut, read a line at a time however long its lines are.
TEST_F(BatchTest, OnlyAStatisticsLogIsCutForAResumedRun) {
  ASSERT_EQ(
      tavo("batch --cycles 20 --seed 1 --log whole.log --save ck.sav --every 10 " + grass).status,
      0);
  const std::string log = folder.read("whole.log");
  const std::string status = folder.read("ck.sav");
  const struct {
    const char* name;
    std::string bytes;
    bool cut;
  } cases[] = {
      {"a text file", "# tavo\r\n\r\nA text file.\r\n", false},
      {"a status file", status, false},
      {"one long line", std::string(std::size_t{1} << 22, '7'), false},
      {"a log with a word in it", log.substr(0, 24) + "hei\r\n" + log.substr(24), false},
      {"a log with an empty line", "\r\n" + log, false},
      {"a log", log, true},
      {"a log with half a line", log + " 1", true},
      {"a log with a line end cut short", log + " 1 \r", true},
  };
  for (const auto& c : cases) {
    folder.make("x.log", c.bytes);
    const Finished run = tavo("batch --cycles 5 --load ck.sav --log x.log --append");
    if (c.cut) {
      EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
      EXPECT_EQ(folder.read("x.log").substr(0, 24), log.substr(0, 24)) << c.name;
    } else {
      EXPECT_EQ(run.status, 1) << c.name;
      EXPECT_EQ(run.err, "tavo batch: x.log: not a statistics log; it is left as it was\n")
          << c.name;
      EXPECT_EQ(folder.read("x.log"), c.bytes) << c.name;
    }
  }
}

// A run writes its numbered snapshots under locks of their own: a name another run holds
// ends the run there, naming the file; two runs on one pattern never run side by side.
TEST_F(BatchTest, SnapshotsAreLockedLikeEveryOtherOutput) {
  const int held = ::open(folder.file("pop-11.csv.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const Finished run = tavo("batch --cycles 30 --seed 1 --quiet --save end.sav " + grass +
                            " --population 'pop-{cycle}.csv' --snapshot-every 10");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tavo batch: pop-11.csv: in use by another run\n");
  EXPECT_FALSE(folder.exists("pop-11.csv"));
  EXPECT_EQ(readStatusFile(folder.file("end.sav"))->cycleNumber, 11) << "the world is saved";
  ::close(held);

  const pid_t first = start({"--cycles", "9007199254740990", "--seed", "1", "--log", "l.log",
                             "--cell", "12,40=gress.cel", "--population", "pop-{cycle}.csv",
                             "--snapshot-every", "1000000000", "--quiet"});
  ASSERT_TRUE(eventually(
      [&] { return fs::exists(folder / "l.log") && fs::file_size(folder / "l.log") > 0; }));
  const Finished second = tavo("batch --cycles 3 --population 'pop-{cycle}.csv' " + grass);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "tavo batch: pop-{cycle}.csv: in use by another run\n");
  ::kill(first, SIGTERM);
  EXPECT_EQ(waitFor(first), 143);
}

// Cutting a diversity file back to a checkpoint: only a diversity file is cut, anything else
// under the name is left as it was, with a refusal.
TEST_F(BatchTest, OnlyADiversityFileIsCutForAResumedRun) {
  ASSERT_EQ(tavo("batch --cycles 20 --seed 1 --diversity whole.csv --csv log.csv --log whole.log "
                 "--save ck.sav --every 10 " +
                 grass)
                .status,
            0);
  const std::string diversity = folder.read("whole.csv");
  const struct {
    const char* name;
    std::string bytes;
    bool cut;
  } cases[] = {
      {"a notes file", "notes\nfirst line\nsecond line\n", false},
      {"a statistics log", folder.read("whole.log"), false},
      {"a CSV of the log", folder.read("log.csv"), false},
      {"rows without their header", diversity.substr(diversity.find('\n') + 1), false},
      {"a diversity file", diversity, true},
  };
  for (const auto& c : cases) {
    folder.make("x.csv", c.bytes);
    const Finished run = tavo("batch --cycles 5 --load ck.sav --diversity x.csv --append");
    if (c.cut) {
      EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
      EXPECT_EQ(folder.read("x.csv").substr(0, diversity.find('\n')),
                diversity.substr(0, diversity.find('\n')))
          << c.name;
    } else {
      EXPECT_EQ(run.status, 1) << c.name;
      EXPECT_EQ(run.err, "tavo batch: x.csv: not a diversity file; it is left as it was\n")
          << c.name;
      EXPECT_EQ(folder.read("x.csv"), c.bytes) << c.name;
    }
  }
}

// A run stopped by a signal and resumed from the world it saved leaves the very snapshots of
// the run that never stopped: none at its checkpoints, none at the cut.
TEST_F(BatchTest, AResumedRunLeavesTheSnapshotsOfAnUnbrokenOne) {
  const std::vector<std::string> run = {
      "--until", "30001", "--quiet", "--snapshot-every", "5000",       "--every", "3500",
      "--seed",  "3",     "--cell",  "12,40=gress.cel",  "--mutation", "20"};
  std::string words;
  for (const std::string& word : run) words += word + " ";
  fs::create_directory(folder / "whole");
  ASSERT_EQ(
      tavo("batch " + words + "--population 'whole/pop-{cycle}.csv' --save whole/end.sav").status,
      0);
  std::vector<std::string> cutArguments = run;
  cutArguments.insert(cutArguments.end(), {"--population", "pop-{cycle}.csv", "--save", "ck.sav"});
  const pid_t cut = start(cutArguments);
  ASSERT_TRUE(eventually([&] { return fs::exists(folder / "ck.sav"); }));
  ::kill(cut, SIGTERM);
  const int status = waitFor(cut);
  EXPECT_TRUE(status == 143 || status == 0) << status;
  const double cutAt = savedCycle("ck.sav");
  const Finished resumed = tavo(
      "batch --until 30001 --quiet --snapshot-every 5000 --every 3500 "
      "--load ck.sav --population 'pop-{cycle}.csv' --save ck.sav");
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  const auto snapshotsIn = [](const fs::path& path) {
    std::vector<std::string> snapshots;
    for (const std::string& name : namesIn(path))
      if (name.rfind("pop-", 0) == 0) snapshots.push_back(name);
    return snapshots;
  };
  const std::vector<std::string> whole = snapshotsIn(folder / "whole");
  EXPECT_EQ(snapshotsIn(folder.path()), whole) << "cut at " << cutAt;
  EXPECT_EQ(whole.size(), 6u);
  for (const std::string& name : whole)
    EXPECT_TRUE(folder.read(name) == folder.read("whole/" + name)) << name;
}

// A run that cannot write its log still saves its world; a save that fails at the end puts the
// world in a rescue file under a free name and says where.
TEST_F(BatchTest, AFailedOutputNeverThrowsTheWorldAway) {
  folder.make("tavo-redning.sav", "someone else's");
  const Finished full = tavo("batch --cycles 50 --seed 1 --save /dev/full " + grass);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err,
            "tavo batch: /dev/full: failure 61: Disk full; the world is saved in "
            "tavo-redning-1.sav\n");
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(folder.read("tavo-redning.sav"), "someone else's");
  const auto rescued = readStatusFile(folder.file("tavo-redning-1.sav"));
  ASSERT_TRUE(rescued.has_value());
  EXPECT_EQ(rescued->cycleNumber, 51);

  const Finished log = tavo("batch --cycles 50 --seed 1 --log /dev/full --save end.sav " + grass);
  EXPECT_EQ(log.status, 1);
  EXPECT_EQ(log.err, "tavo batch: /dev/full: failure 61: Disk full\n");
  ASSERT_TRUE(folder.exists("end.sav"));
  EXPECT_EQ(readStatusFile(folder.file("end.sav"))->cycleNumber, 51);
}

}  // namespace
}  // namespace tavo::testing
