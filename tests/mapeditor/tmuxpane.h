#pragma once
// A program in a real terminal: a detached 80 x 25 tmux pane on a tmux server of its own (a
// socket named after the process), so tests may run side by side. The pane runs a small shell
// script in the test's folder; the screen is read back with capture-pane, polling until what the
// test waits for shows up or a generous deadline passes.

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

namespace tavo::testing {

// Runs a shell command and gives its standard output.
inline std::string commandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), got);
    pclose(pipe);
  }
  return output;
}

inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Polls `condition` until it holds; false when the deadline passed first. The deadline only
// bounds a hanging program, it is never what a test checks.
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

enum class WithColours { no, yes };

class TmuxPane {
 public:
  // `script` runs under sh in `folder`, with a UTF-8 locale and the given TERM.
  TmuxPane(const std::filesystem::path& folder, const std::string& script, const std::string& term = "xterm-256color") {
    static std::atomic<int> counter{0};
    socket_ = "tavo-preptools-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const std::filesystem::path scriptFile = folder / "pane.sh";
    // A trap (not an ignored signal, which the program would inherit) keeps the shell alive
    // through a Ctrl-C meant for the program, so it can still note the exit status.
    std::ofstream(scriptFile) << "trap : INT\nexport LC_ALL=C.UTF-8 TERM=" << term << "\n"
                              << script << "\nexec sleep 600\n";
    tmux("new-session -d -x 80 -y 25 -c " + shellQuoted(folder.string()) + " " +
         shellQuoted("sh " + shellQuoted(scriptFile.string())));
  }
  ~TmuxPane() { tmux("kill-server"); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Key names as tmux knows them ("Up", "F1", "Escape", "C-c", "Tab", "Enter").
  void sendKeys(const std::vector<std::string>& names) {
    std::string command = "send-keys -t 0";
    for (const std::string& name : names) command += " " + name;
    tmux(command);
  }
  void sendText(const std::string& text) { tmux("send-keys -t 0 -l -- " + shellQuoted(text)); }

  // The 25 rows of the pane, one line each; with colours, the SGR sequences tmux knows for them.
  std::vector<std::string> rows(WithColours colours = WithColours::no) {
    const std::string text = tmux(std::string("capture-pane -p -N -t 0") + (colours == WithColours::yes ? " -e" : ""));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.resize(25);
    return lines;
  }
  // The pane as text, for failure messages.
  std::string dump() {
    std::string text = "\n";
    for (const std::string& line : rows()) text += "|" + line + "\n";
    return text;
  }
  // Row 1 to 25, trailing blanks removed.
  std::string row(int number) {
    std::string line = rows()[static_cast<std::size_t>(number - 1)];
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }
  // The cursor as "row,column", counted from 1.
  std::string cursor() {
    const std::string place = tmux("display-message -p -t 0 '#{cursor_y},#{cursor_x}'");
    const std::size_t comma = place.find(',');
    if (comma == std::string::npos) return place;
    return std::to_string(std::stoi(place.substr(0, comma)) + 1) + "," +
           std::to_string(std::stoi(place.substr(comma + 1)) + 1);
  }
  bool waitForRow(int number, const std::string& text) {
    return eventually([&] { return row(number) == text; });
  }
  bool waitForText(const std::string& text) {
    return eventually([&] {
      for (const std::string& line : rows()) {
        if (line.find(text) != std::string::npos) return true;
      }
      return false;
    });
  }

 private:
  std::string tmux(const std::string& arguments) {
    return commandOutput("tmux -u -f /dev/null -L " + socket_ + " " + arguments + " 2>/dev/null");
  }

  std::string socket_;
};

// The whole content of a file, or an empty text when it does not exist.
inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace tavo::testing
