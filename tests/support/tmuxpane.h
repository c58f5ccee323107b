#pragma once
// A program in a real terminal: a detached tmux pane on a tmux server of its own (a socket named
// after the process and a counter, so tests and panes may run side by side). The pane runs a
// small shell script in the test's folder; the screen is read back with capture-pane, polling
// until what the test waits for shows up. The deadline only bounds a hanging program; it is
// never what a test checks.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempfolder.h"

namespace tavo::testing {

struct CommandResult {
  std::string output;
  int status = -1;  // the exit status, or -1 when the command did not exit normally
};

// Runs a shell command; gives what it wrote on standard output and its exit status.
inline CommandResult runCommand(const std::string& command) {
  CommandResult result;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
      result.output.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

// Runs a shell command and gives its standard output.
inline std::string commandOutput(const std::string& command) { return runCommand(command).output; }

inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline constexpr std::chrono::seconds usualDeadline{30};

// Polls `condition` until it holds; false when the deadline passed first. Tests that run
// heavier programs side by side may allow a longer one.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::seconds deadline = usualDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

enum class WithColours { no, yes };

struct PaneSize {
  int columns = 80;
  int rows = 25;
};

class TmuxPane {
 public:
  // `script` runs under sh in `folder`, with a UTF-8 locale and the given TERM.
  TmuxPane(const std::filesystem::path& folder, const std::string& script,
           const std::string& term = "xterm-256color", PaneSize size = {})
      : socket_(uniqueSocket()), size_(size) {
    // Named after the socket: two panes may run in one folder.
    const std::filesystem::path scriptFile = folder / (socket_ + ".sh");
    // A trap (not an ignored signal, which the program would inherit) keeps the shell alive
    // through a Ctrl-C or Ctrl-\ meant for the whole foreground group, so it can still note the
    // exit status.
    writeFile(scriptFile, "trap : INT QUIT\nexport LC_ALL=C.UTF-8 TERM=" + term + "\n" + script +
                              "\nexec sleep 600\n");
    tmux("new-session -d -x " + std::to_string(size.columns) + " -y " + std::to_string(size.rows) +
         " -c " + shellQuoted(folder.string()) + " " +
         shellQuoted("sh " + shellQuoted(scriptFile.string())));
  }
  ~TmuxPane() {
    tmux("kill-server");
    ::unlink(("/tmp/tmux-" + std::to_string(::getuid()) + "/" + socket_).c_str());
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Key names as tmux knows them ("Up", "F1", "Escape", "C-c", "Tab", "Enter").
  void sendKeys(const std::vector<std::string>& names) {
    std::string command = "send-keys -t 0";
    for (const std::string& name : names) command += " " + name;
    tmux(command);
  }
  void sendText(const std::string& text) { tmux("send-keys -t 0 -l -- " + shellQuoted(text)); }
  // The file's bytes as a terminal's paste gives them, for texts too long for sendText.
  void paste(const std::filesystem::path& file) {
    tmux("load-buffer -b paste " + shellQuoted(file.string()));
    tmux("paste-buffer -d -r -b paste -t 0");
  }
  // Replaces what runs in the pane with `command` (a new program in the same terminal). The
  // pane stays when a program in it dies, so that the next one can be started there.
  void respawn(const std::string& command) {
    tmux("set-option -t 0 remain-on-exit on");
    tmux("respawn-pane -k -t 0 " + shellQuoted(command));
  }
  void resize(PaneSize size) {
    size_ = size;
    tmux("resize-window -t 0 -x " + std::to_string(size.columns) + " -y " +
         std::to_string(size.rows));
  }

  // The rows of the pane, one line each; with colours, the SGR sequences tmux knows for them.
  std::vector<std::string> rows(WithColours colours = WithColours::no) {
    const std::string text =
        tmux(std::string("capture-pane -p -N -t 0") + (colours == WithColours::yes ? " -e" : ""));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.resize(static_cast<std::size_t>(size_.rows));
    return lines;
  }
  // Row 1 to the last, trailing blanks removed.
  std::string row(int number) {
    std::string line = rows()[static_cast<std::size_t>(number - 1)];
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }
  // The pane as text, for failure messages.
  std::string dump() {
    std::string text = "\n";
    for (const std::string& line : rows()) text += "|" + line + "\n";
    return text;
  }
  // The cursor as "row,column", counted from 1.
  std::string cursor() {
    std::string place = format("#{cursor_y},#{cursor_x}");
    const std::size_t comma = place.find(',');
    if (comma == std::string::npos) return place;
    return std::to_string(std::stoi(place.substr(0, comma)) + 1) + "," +
           std::to_string(std::stoi(place.substr(comma + 1)) + 1);
  }
  // A tmux format of the pane, such as "#{cursor_flag}" or "#{alternate_on}".
  std::string format(const std::string& text) {
    std::string value = tmux("display-message -p -t 0 " + shellQuoted(text));
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  // Whether the terminal shows the program's alternate screen, and whether the cursor is shown.
  bool onAlternateScreen() { return format("#{alternate_on}") == "1"; }
  bool cursorShown() { return format("#{cursor_flag}") == "1"; }
  bool shows(const std::string& text) {
    for (const std::string& line : rows()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool rowStartsWith(int number, const std::string& start) {
    return row(number).rfind(start, 0) == 0;
  }

  // The waits below give up after the usual deadline, or the one set here.
  void allowWaitsOf(std::chrono::seconds deadline) { deadline_ = deadline; }
  bool waitForRow(int number, const std::string& text) {
    return eventually([&] { return row(number) == text; }, deadline_);
  }
  bool waitForText(const std::string& text) {
    return eventually([&] { return shows(text); }, deadline_);
  }
  bool waitForRowStart(int number, const std::string& start) {
    return eventually([&] { return rowStartsWith(number, start); }, deadline_);
  }

 private:
  static std::string uniqueSocket() {
    static std::atomic<int> counter{0};
    return "tavo-pane-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  }
  std::string tmux(const std::string& arguments) {
    return commandOutput("tmux -u -f /dev/null -L " + socket_ + " " + arguments + " 2>/dev/null");
  }

  std::string socket_;
  PaneSize size_;
  std::chrono::seconds deadline_ = usualDeadline;
};

}  // namespace tavo::testing
