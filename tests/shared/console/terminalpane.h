#pragma once
// The console demo in a real terminal: a detached tmux pane on a tmux server of its own (the
// socket is named after the process and a counter, so tests may run side by side), in a fresh
// folder of its own. The pane's script records `stty -g` before and after the demo and its exit
// status; the screen is read back with capture-pane, polling until what a test waits for shows
// up. The deadline only bounds a hanging program; it is never what a test checks.

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tavo::testing {

inline std::string commandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), got);
    ::pclose(pipe);
  }
  return output;
}

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

struct PaneSize {
  int columns = 80;
  int rows = 25;
};

class DemoPane {
 public:
  explicit DemoPane(const std::string& term = "tmux-256color", PaneSize size = {}) {
    static std::atomic<int> counter{0};
    socket_ = "tavo-console-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    std::string pattern = (std::filesystem::temp_directory_path() / "tavo-console-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    std::ofstream(folder_ / "pane.sh")
        << "export LC_ALL=C.UTF-8 TERM=" << term << "\n"
        // Ctrl-C reaches the whole foreground group: the script must live on to report.
        << "trap : INT QUIT\n"
        << "stty -g > stty.before\n"
        << quoted(std::string(TAVO_BIN_DIR) + "/tavo_console_demo") << "\n"
        << "echo \"status $?\"\n"
        << "stty -g > stty.after\n"
        << "exec sleep 600\n";
    tmux("new-session -d -x " + std::to_string(size.columns) + " -y " + std::to_string(size.rows) +
         " -c " + quoted(folder_.string()) + " " + quoted("sh pane.sh"));
  }
  ~DemoPane() {
    tmux("kill-server");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  DemoPane(const DemoPane&) = delete;
  DemoPane& operator=(const DemoPane&) = delete;

  void sendKeys(const std::string& names) { tmux("send-keys -t 0 " + names); }
  void sendText(const std::string& text) { tmux("send-keys -t 0 -l " + quoted(text)); }
  void resize(PaneSize size) {
    tmux("resize-window -t 0 -x " + std::to_string(size.columns) + " -y " + std::to_string(size.rows));
  }

  // Rows 1 to 25 as text; with colours, the SGR sequences tmux knows for them.
  std::vector<std::string> rows(const std::string& options = "") {
    std::istringstream in(tmux("capture-pane -p -N -t 0 " + options));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.resize(25);
    return lines;
  }
  std::string row(int number) {
    std::string line = rows()[static_cast<std::size_t>(number - 1)];
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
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
  // A tmux format of the pane, such as "#{cursor_flag}" or "#{alternate_on}".
  std::string format(const std::string& text) {
    std::string value = tmux("display-message -p -t 0 " + quoted(text));
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  // The demo's process id, once it has started.
  std::string demoPid() {
    std::string pid;
    eventually([&] {
      pid = fileText(folder_ / "demo.pid");
      return !pid.empty() && pid.back() == '\n';
    });
    if (!pid.empty()) pid.pop_back();
    return pid;
  }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::string tmux(const std::string& arguments) {
    return commandOutput("tmux -u -f /dev/null -L " + socket_ + " " + arguments + " 2>/dev/null");
  }

  std::string socket_;
  std::filesystem::path folder_;
};

}  // namespace tavo::testing
