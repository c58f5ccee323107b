// `tavo batch` under signals and faults, the real program: a signal while it waits on a pipe, a
// log whose reader stalls or goes away, a disk that fills. Every way out writes what it can
// (the world first of all) and ends with the signal's status, or one failure line and status 1;
// never an abort.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simulator/core/statusimage.h"
#include "simulator/runfiles/statusfile.h"
#include "tests/reliability/childprocess.h"
#include "tests/reliability/faultcase.h"

namespace tavo::reliability {
namespace {

namespace fs = std::filesystem;

const struct {
  const char* name;
  int signal;
  int status;
} signalCases[] = {{"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}, {"SIGHUP", SIGHUP, 129}};

// True once the process waits inside the system call `number` (0 read, 1 write).
bool blockedIn(pid_t pid, int number) {
  return eventually(
      [&] {
        std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
        int current = -1;
        return static_cast<bool>(syscall >> current) && current == number;
      },
      longDeadline);
}

// A FIFO in the folder, with this end of it held open (without waiting) for as long as it lives.
class Fifo {
 public:
  Fifo(const fs::path& path, int flags) {
    ::mkfifo(path.c_str(), 0600);
    descriptor_ = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  }
  ~Fifo() { close(); }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;
  int descriptor() const { return descriptor_; }
  void close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
  }

 private:
  int descriptor_ = -1;
};

std::vector<std::string> batch(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {program("tavo"), "batch",          "--quiet", "--seed", "1",
                                      "--cell",        "12,40=gress.cel"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

struct BatchFaults : ::testing::Test {
  BatchFaults() {
    fs::copy_file(std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel", folder / "gress.cel");
  }
  // The cycle number of the world saved under `name`, or -1.
  double savedCycle(const std::string& name) const {
    if (!fs::exists(folder / name)) return -1;
    const auto saved = readStatusFile((folder / name).string());
    return saved ? saved->cycleNumber : -1;
  }
  FaultFolder folder;
};

// An input that never ends (a pipe whose writer waits): the signal ends the wait, and since no
// cycle ran, nothing is written. The events file is read whole before the run, by either program.
TEST_F(BatchFaults, ASignalWhileAnInputIsReadEndsTheRunWithNothingWritten) {
  const struct {
    const char* name;
    std::vector<std::string> command;
    const char* said;
  } inputs[] = {
      {"--map", batch({"--cycles", "5", "--map", "in.fifo", "--log", "l.log", "--save", "s.sav"}),
       "tavo batch: ended by a signal before the first cycle; nothing written\n"},
      {"--events",
       batch({"--cycles", "5", "--events", "in.fifo", "--log", "l.log", "--save", "s.sav"}),
       "tavo batch: ended by a signal before the first cycle; nothing written\n"},
      {"tavo --events",
       {program("tavo"), "--seed", "1", "--events", "in.fifo"},
       "tavo: ended by a signal before the first cycle; nothing written\n"},
  };
  for (const auto& input : inputs) {
    for (const auto& c : signalCases) {
      const std::string name = std::string(input.name) + " " + c.name;
      const Fifo pipe(folder / "in.fifo", O_RDWR);
      ChildProcess run(folder.path().string(), input.command);
      ASSERT_TRUE(blockedIn(run.pid(), 0)) << name;
      ::kill(run.pid(), c.signal);
      EXPECT_EQ(run.finish(), c.status) << name;
      EXPECT_EQ(run.output(), input.said) << name;
      EXPECT_FALSE(fs::exists(folder / "l.log")) << name;
      EXPECT_FALSE(fs::exists(folder / "s.sav")) << name;
      EXPECT_FALSE(fs::exists(folder / "s.sav.lock")) << name;
      fs::remove(folder / "in.fifo");
    }
  }
}

// The summary line a finished run prints last.
bool endsWithTheSummary(const std::string& output) {
  const std::size_t at = output.rfind("cycles=");
  return at != std::string::npos && (at == 0 || output[at - 1] == '\n') &&
         output.find("seed=1", at) != std::string::npos && output.back() == '\n';
}

// An event that reads a pipe whose writer waits, in the middle of a moment: the signal ends the
// run as between cycles, with the world saved, never an abort.
TEST_F(BatchFaults, ASignalWhileAnEventReadsAPipeSavesTheWorld) {
  for (const auto& c : signalCases) {
    const Fifo cell(folder / "cell.fifo", O_RDWR);
    folder.make("run.events", "3 mutation 30\n3 cell 1,1 cell.fifo\n3 mutation 40\n");
    ChildProcess run(folder.path().string(),
                     batch({"--cycles", "10", "--events", "run.events", "--save", "s.sav"}));
    ASSERT_TRUE(blockedIn(run.pid(), 0)) << c.name;
    ::kill(run.pid(), c.signal);
    EXPECT_EQ(run.finish(), c.status) << c.name;
    EXPECT_EQ(run.output().rfind("cycles=2 ", 0), 0u) << c.name << run.output();
    EXPECT_EQ(savedCycle("s.sav"), 3) << c.name;
    fs::remove(folder / "cell.fifo");
    fs::remove(folder / "s.sav");
  }
}

// A log whose reader takes nothing: the run blocks in its write until a signal ends the wait.
// The run ends as the signal asks, with its summary; the log cannot be finished, so it says so,
// and the world is saved all the same.
TEST_F(BatchFaults, ASignalWhileTheLogsReaderStallsStillSavesTheWorld) {
  for (const auto& c : signalCases) {
    const Fifo reader(folder / "l.fifo", O_RDONLY);
    ChildProcess run(folder.path().string(),
                     batch({"--cycles", "9007199254740990", "--log", "l.fifo", "--save", "s.sav"}));
    ASSERT_TRUE(blockedIn(run.pid(), 1)) << c.name;
    ::kill(run.pid(), c.signal);
    EXPECT_EQ(run.finish(), c.status) << c.name;
    EXPECT_EQ(run.output().rfind("tavo batch: l.fifo: a signal ended its writing before it was "
                                 "whole\ncycles=",
                                 0),
              0u)
        << c.name << ": " << run.output();
    EXPECT_TRUE(endsWithTheSummary(run.output())) << c.name << ": " << run.output();
    EXPECT_GT(savedCycle("s.sav"), 1) << c.name;
    EXPECT_FALSE(fs::exists(folder / "s.sav.lock")) << c.name;
    fs::remove(folder / "l.fifo");
    fs::remove(folder / "s.sav");
  }
}

// The run is done, and the last records wait for a reader that has its pipe full: the first
// signal ends that wait too.
TEST_F(BatchFaults, ALogThatCannotBeFinishedIsLeftAtTheFirstSignal) {
  const Fifo reader(folder / "l.fifo", O_RDONLY);
  const int writer = ::open((folder / "l.fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string block(4096, 'x');
  while (::write(writer, block.data(), block.size()) > 0) {
  }
  ChildProcess run(folder.path().string(),
                   batch({"--cycles", "10", "--log", "l.fifo", "--save", "s.sav"}));
  ASSERT_TRUE(blockedIn(run.pid(), 1));
  EXPECT_FALSE(fs::exists(folder / "s.sav")) << "the log is closed before the world is saved";
  ::kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.finish(), 143);
  EXPECT_EQ(
      run.output().rfind(
          "tavo batch: l.fifo: a signal ended its writing before it was whole\ncycles=10 ", 0),
      0u)
      << run.output();
  EXPECT_TRUE(endsWithTheSummary(run.output())) << run.output();
  EXPECT_EQ(savedCycle("s.sav"), 11);
  ::close(writer);
}

// A pipe as a file written whole whose reader took a little and stalls: the write comes back
// short when the signal arrives, and that first signal ends it; the file is named, the world is
// saved (in a rescue file when the pipe was to take it).
TEST_F(BatchFaults, AStalledPipeAsAWholeFileIsLeftAtTheFirstSignal) {
  const struct {
    const char* option;
    const char* fifo;
    const char* other;
    const char* otherFile;
    const char* message;
    const char* saved;
  } cases[] = {
      {"--save", "s.fifo", "--newick", "t.nwk",
       "tavo batch: s.fifo: a signal ended its writing before it was whole; the world is saved in "
       "tavo-redning.sav\n",
       "tavo-redning.sav"},
      {"--phylogeny", "p.fifo", "--save", "s.sav",
       "tavo batch: p.fifo: a signal ended its writing before it was whole\n", "s.sav"},
      {"--newick", "t.fifo", "--save", "s.sav",
       "tavo batch: t.fifo: a signal ended its writing before it was whole\n", "s.sav"},
  };
  for (const auto& c : cases) {
    const Fifo reader(folder / c.fifo, O_RDONLY);
    const int writer = ::open((folder / c.fifo).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0) << c.option;
    // Full, then a page taken: the file's first write takes that page and waits for more.
    const std::string block(4096, 'x');
    while (::write(writer, block.data(), block.size()) > 0) {
    }
    std::string page(4096, '\0');
    ASSERT_EQ(::read(reader.descriptor(), page.data(), page.size()), 4096) << c.option;
    const std::vector<std::string> arguments = {"--cycles",        "300",    "--mutation", "60",
                                                "--phylogeny-all", c.option, c.fifo,       c.other,
                                                c.otherFile};
    ChildProcess run(folder.path().string(), batch(arguments));
    ASSERT_TRUE(blockedIn(run.pid(), 1)) << c.option;
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.finish(), 1) << c.option;
    EXPECT_EQ(run.output(), c.message) << c.option;
    EXPECT_EQ(savedCycle(c.saved), 301) << c.option;
    ::close(writer);
    for (const char* name : {c.fifo, c.saved}) fs::remove(folder / name);
  }
}

// A reader that goes away is the log's failure, not a signal that ends the run without a word.
TEST_F(BatchFaults, ALogsReaderThatGoesAwayIsAFailureOfTheLog) {
  Fifo reader(folder / "l.fifo", O_RDONLY);
  ChildProcess run(folder.path().string(),
                   batch({"--cycles", "9007199254740990", "--log", "l.fifo", "--save", "s.sav"}));
  ASSERT_TRUE(blockedIn(run.pid(), 1));
  reader.close();
  EXPECT_EQ(run.finish(), 1);
  EXPECT_EQ(run.output(), "tavo batch: l.fifo: failure 1032: Broken pipe\n");
  EXPECT_GT(savedCycle("s.sav"), 1);
}

// A signal between cycles, with outputs that take everything: both are written, and the status
// is the signal's.
TEST_F(BatchFaults, ASignalBetweenCyclesWritesTheLogAndTheSave) {
  for (const auto& c : signalCases) {
    ChildProcess run(folder.path().string(),
                     batch({"--cycles", "9007199254740990", "--log", "l.log", "--save", "s.sav"}));
    ASSERT_TRUE(eventually(
        [&] { return fs::exists(folder / "l.log") && fs::file_size(folder / "l.log") > 0; },
        longDeadline));
    ::kill(run.pid(), c.signal);
    EXPECT_EQ(run.finish(), c.status) << c.name;
    const double cycle = savedCycle("s.sav");
    const std::string log = fileText(folder / "l.log");
    EXPECT_NE(log.find("\r\n " + std::to_string(static_cast<long long>(cycle)) + " \r\n"),
              std::string::npos)
        << c.name << ": the log reaches the saved cycle";
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n') % 12, 0) << c.name << ": whole records";
    fs::remove(folder / "l.log");
    fs::remove(folder / "s.sav");
  }
}

// A disk that fills: the log's failure ends the run, and the world is saved on the other disk;
// a save that finds its disk full is rescued into the current folder.
TEST_F(BatchFaults, ADiskThatFillsLosesNoWorld) {
  if (!available(Needs::root)) GTEST_SKIP() << "needs root to mount a small file system";
  ASSERT_TRUE(mountFullFileSystem(folder, "full"));
  ChildProcess logging(folder.path().string(),
                       batch({"--cycles", "5000", "--log", "full/l.log", "--save", "s.sav"}));
  EXPECT_EQ(logging.finish(), 1);
  EXPECT_EQ(logging.output(), "tavo batch: full/l.log: failure 61: Disk full\n");
  EXPECT_GT(savedCycle("s.sav"), 1);

  ChildProcess saving(folder.path().string(),
                      batch({"--cycles", "50", "--log", "l.log", "--save", "full/s.sav"}));
  EXPECT_EQ(saving.finish(), 1);
  EXPECT_EQ(saving.output(),
            "tavo batch: full/s.sav: failure 61: Disk full; the world is saved in "
            "tavo-redning.sav\n");
  EXPECT_EQ(savedCycle("tavo-redning.sav"), 51);

  // A checkpoint that finds its disk full ends the run there, the world rescued all the same.
  ChildProcess checkpoint(folder.path().string(),
                          batch({"--cycles", "50", "--save", "full/s.sav", "--every", "10"}));
  EXPECT_EQ(checkpoint.finish(), 1);
  EXPECT_EQ(checkpoint.output(),
            "tavo batch: full/s.sav: failure 61: Disk full; the world is saved in "
            "tavo-redning-1.sav\n");
  EXPECT_EQ(savedCycle("tavo-redning-1.sav"), 11);
  EXPECT_FALSE(fs::exists(folder / "full" / "s.sav.lock"));
}

}  // namespace
}  // namespace tavo::reliability
