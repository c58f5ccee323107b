// tavostat's command-line forms end at once on SIGTERM, SIGINT and SIGHUP, wherever they wait or
// work: opening a pipe nobody writes to, reading one that stays silent, reading a pipe whose log
// never ends or a huge sparse log that takes long to get through, writing to a reader that
// stalls. Each case
// sends its signal once the program is there, and checks that it exits by itself with the
// signal's status, says nothing, and leaves the old output file and no other file behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plotter/graphics/font.h"
#include "tests/reliability/programs.h"
#include "tests/support/folderfiles.h"
#include "tests/support/loglines.h"

namespace tavo::reliability {
namespace {

namespace fs = std::filesystem;
using testing::longLog;
using testing::namesIn;

// A log of some thousand records in the simulator's own form, whose CSV fills a pipe many times.
// Where the program is when the signal comes.
enum class Stage {
  openingLog,     // waiting in the open of the log
  readingLog,     // the log is open: reading it, or waiting in a read
  writingOutput,  // waiting in a write to standard output
};

// The log a case reads.
enum class Log {
  endlessPipe,     // a pipe whose writer sends records without end
  pipe,            // a pipe nobody opens for writing
  silentPipe,      // a pipe whose writer holds it open and sends nothing
  hugeSparseFile,  // a record, then 64 GiB of holes
  written,         // a log the simulator could have written
};

struct SignalCase {
  std::string name;
  Log log = Log::written;
  std::string arguments;  // LOG stands for the log's name
  Stage stage = Stage::readingLog;
  int signal = SIGTERM;
  int status = 143;
};

std::ostream& operator<<(std::ostream& out, const SignalCase& c) { return out << c.name; }

// The record of a log's start: a cycle number and eleven zeros.
std::string oneRecord() {
  std::string record = " 2 \r\n";
  for (int line = 1; line < 12; ++line) record += " 0 \r\n";
  return record;
}

// Makes the log in `folder`; gives its name.
std::string prepareLog(Log log, const fs::path& folder) {
  switch (log) {
    case Log::endlessPipe:
    case Log::pipe:
    case Log::silentPipe: ::mkfifo((folder / "ror").c_str(), 0666); return "ror";
    case Log::hugeSparseFile:
      writeFile(folder / "stor.log", oneRecord());
      fs::resize_file(folder / "stor.log", std::uintmax_t{64} << 30);
      return "stor.log";
    case Log::written: writeFile(folder / "stat.log", longLog(20000)); return "stat.log";
  }
  return {};
}

const SignalCase signalCases[] = {
    {"CsvOfAnEndlessLog", Log::endlessPipe, "--csv old.csv LOG", Stage::readingLog, SIGTERM, 143},
    {"CsvOfAPipeNobodyWritesTo", Log::pipe, "--csv old.csv LOG", Stage::openingLog, SIGINT, 130},
    {"CsvOfAPipeThatStaysSilent", Log::silentPipe, "--csv old.csv LOG", Stage::readingLog, SIGHUP,
     129},
    {"CsvOfAHugeSparseLog", Log::hugeSparseFile, "--csv old.csv LOG", Stage::readingLog, SIGTERM,
     143},
    {"CsvToAReaderThatStalls", Log::written, "--csv - LOG", Stage::writingOutput, SIGINT, 130},
    {"PngOfAHugeSparseLog", Log::hugeSparseFile, "--png old.png LOG", Stage::readingLog, SIGINT,
     130},
    {"FittedPngOfAnEndlessLog", Log::endlessPipe, "--fit --png old.png LOG", Stage::readingLog,
     SIGHUP, 129},
    {"PngOfAPipeNobodyWritesTo", Log::pipe, "--png old.png LOG", Stage::openingLog, SIGTERM, 143},
};

std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A file of /proc, whose size says 0 whatever it holds.
std::string procText(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the process catches SIGTERM: its handlers are in place, main has begun.
bool catchesSignals(pid_t pid) {
  std::istringstream status(procText(pid, "status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
  }
  return false;
}

bool hasOpen(pid_t pid, const fs::path& file) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error) == file) return true;
  }
  return false;
}

// The system call the process waits in, -1 when it runs.
long waitingIn(pid_t pid) {
  const std::vector<std::string> words = wordsOf(procText(pid, "syscall"));
  return words.empty() || words[0] == "running" ? -1 : std::stol(words[0]);
}

bool atStage(pid_t pid, Stage stage, const fs::path& log) {
  if (!catchesSignals(pid)) return false;
  switch (stage) {
    case Stage::openingLog: return waitingIn(pid) == SYS_openat;
    case Stage::readingLog: return hasOpen(pid, log);
    case Stage::writingOutput: return waitingIn(pid) == SYS_write;
  }
  return false;
}

// tavostat started in `folder` with `arguments`, its standard error in err.txt and its standard
// output in out.txt, or in a pipe that nobody reads.
pid_t startTavostat(const fs::path& folder, const std::vector<std::string>& arguments,
                    int outputPipe) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(folder.c_str()) != 0) ::_exit(126);
  const int input = ::open("/dev/null", O_RDONLY);
  const int output = outputPipe >= 0 ? outputPipe : ::open("out.txt", O_WRONLY | O_CREAT, 0644);
  const int errors = ::open("err.txt", O_WRONLY | O_CREAT, 0644);
  ::dup2(input, STDIN_FILENO);
  ::dup2(output, STDOUT_FILENO);
  ::dup2(errors, STDERR_FILENO);
  const std::string path = program("tavostat");
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// The raw wait status once the process ended; the deadline only ends one that hangs.
std::optional<int> endOf(pid_t pid) {
  int status = 0;
  if (eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, longDeadline))
    return status;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

// The writer of an endless log: records into the pipe at `path` until it is ended, or nobody
// reads any more. Its process id, -1 for the other logs.
pid_t startEndlessWriter(Log log, const fs::path& path) {
  if (log != Log::endlessPipe) return -1;
  std::string records;
  for (int record = 0; record < 100; ++record) records += oneRecord();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int pipe = ::open(path.c_str(), O_WRONLY);
  while (pipe >= 0 && ::write(pipe, records.data(), records.size()) > 0) {
  }
  ::_exit(0);
}

void endWriter(pid_t writer) {
  if (writer <= 0) return;
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
}

class TavostatSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TavostatSignal, EndsAtOnceLeavingTheOldOutput) {
  const SignalCase& c = GetParam();
  if (c.arguments.find("--png") != std::string::npos && !fs::exists(defaultFontPath))
    GTEST_SKIP() << defaultFontPath << " absent";
  TempFolder scratch;
  writeFile(scratch / "old.csv", "old");
  writeFile(scratch / "old.png", "old");
  const std::string log = prepareLog(c.log, scratch.path());
  // The silent writer is the test itself: a pipe opened for reading and writing never waits.
  const int heldWriter =
      c.log == Log::silentPipe ? ::open((scratch / log).c_str(), O_RDWR | O_CLOEXEC) : -1;
  const pid_t writer = startEndlessWriter(c.log, scratch / log);
  int stalled[2] = {-1, -1};
  if (c.stage == Stage::writingOutput) {
    ASSERT_EQ(::pipe2(stalled, O_CLOEXEC), 0);
  }
  std::vector<std::string> arguments = wordsOf(c.arguments);
  for (std::string& word : arguments) word = word == "LOG" ? log : word;
  const std::set<std::string> before = namesIn(scratch.path());

  const pid_t pid = startTavostat(scratch.path(), arguments, stalled[1]);
  ASSERT_GT(pid, 0);
  const fs::path logPath = log.front() == '/' ? fs::path(log) : scratch / log;
  const bool there = eventually([&] { return atStage(pid, c.stage, logPath); }, longDeadline);
  ::kill(pid, c.signal);
  const std::optional<int> end = endOf(pid);
  endWriter(writer);
  if (heldWriter >= 0) ::close(heldWriter);
  for (const int pipeEnd : stalled) {
    if (pipeEnd >= 0) ::close(pipeEnd);
  }

  ASSERT_TRUE(there) << "never reached the stage the signal is for";
  ASSERT_TRUE(end.has_value()) << "still running after the signal";
  ASSERT_TRUE(WIFEXITED(*end)) << "ended by the signal itself instead of leaving by its own way";
  EXPECT_EQ(WEXITSTATUS(*end), c.status);
  EXPECT_EQ(fileText(scratch / "err.txt"), "");
  EXPECT_EQ(fileText(scratch / "old.csv"), "old");
  EXPECT_EQ(fileText(scratch / "old.png"), "old");
  std::set<std::string> after = namesIn(scratch.path());
  after.erase("out.txt");
  after.erase("err.txt");
  EXPECT_EQ(after, before) << "files made or left behind";
}

INSTANTIATE_TEST_SUITE_P(Forms, TavostatSignal, ::testing::ValuesIn(signalCases),
                         [](const auto& testCase) { return testCase.param.name; });

// The forms that show the plot in the terminal, a log given alone among them, read the log
// before they take the terminal: a signal then ends them the same way. In a tmux pane, without
// a graphical display; Python tells an exit with the status from an end by the signal.
const SignalCase terminalCases[] = {
    {"LogAloneOfAPipeNobodyWritesTo", Log::pipe, "LOG", Stage::openingLog, SIGTERM, 143},
    {"LogAloneOfAnEndlessLog", Log::endlessPipe, "LOG", Stage::readingLog, SIGINT, 130},
    {"TerminalOfAPipeThatStaysSilent", Log::silentPipe, "--terminal LOG", Stage::readingLog, SIGHUP,
     129},
};

class TavostatSignalInTheTerminal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TavostatSignalInTheTerminal, EndsAtOnceWithItsStatus) {
  const SignalCase& c = GetParam();
  TempFolder scratch;
  const std::string log = prepareLog(c.log, scratch.path());
  const int heldWriter =
      c.log == Log::silentPipe ? ::open((scratch / log).c_str(), O_RDWR | O_CLOEXEC) : -1;
  const pid_t writer = startEndlessWriter(c.log, scratch / log);
  std::string arguments = c.arguments;
  arguments.replace(arguments.find("LOG"), 3, log);
  const std::string run =
      "python3 -c 'import os, subprocess, sys; child = subprocess.Popen(sys.argv[1:]); "
      "open(\"pid.txt\", \"w\").write(str(child.pid)); print(child.wait(), file=open(\"end.txt\", "
      "\"w\"))' " +
      shellQuoted(program("tavostat")) + " " + arguments;
  TmuxPane pane(scratch.path(), "unset DISPLAY WAYLAND_DISPLAY\n" + finishedScript(run));
  pane.allowWaitsOf(longDeadline);
  ASSERT_TRUE(eventually([&] { return !fileText(scratch / "pid.txt").empty(); }, longDeadline));
  const pid_t pid = std::atoi(fileText(scratch / "pid.txt").c_str());
  const fs::path logPath = log.front() == '/' ? fs::path(log) : scratch / log;
  const bool there = eventually([&] { return atStage(pid, c.stage, logPath); }, longDeadline);
  ::kill(pid, c.signal);
  const bool ended = waitForExit(scratch.path());
  endWriter(writer);
  if (heldWriter >= 0) ::close(heldWriter);
  ASSERT_TRUE(there) << "never reached the stage the signal is for" << pane.dump();
  ASSERT_TRUE(ended) << pane.dump();
  EXPECT_EQ(fileText(scratch / "end.txt"), std::to_string(c.status) + "\n") << pane.dump();
  EXPECT_FALSE(pane.onAlternateScreen());
  EXPECT_TRUE(pane.cursorShown());
}

INSTANTIATE_TEST_SUITE_P(Forms, TavostatSignalInTheTerminal, ::testing::ValuesIn(terminalCases),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace tavo::reliability
