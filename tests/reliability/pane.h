#pragma once
// The programs as a user meets them: in a detached 80 x 25 tmux pane on a tmux server of its
// own (a socket named after the process and a counter, so tests run side by side), started by a
// shell script in the test's folder. Screens are read back with capture-pane, polling until what
// a test waits for shows up or a generous deadline passes; the deadline only bounds a program
// that hangs and is never what a test checks.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tavo::reliability {

inline std::string program(const std::string& name) { return std::string(TAVO_BIN_DIR) + "/" + name; }

inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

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
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

inline bool eventually(const std::function<bool()>& condition, std::chrono::seconds deadline = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void makeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The unprivileged user the permission cases run as, when the tests run as root.
inline bool canRunAsNobody() {
  return ::geteuid() == 0 && runCommand("setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null").status == 0;
}
inline const std::string asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups -- ";

// A fresh folder for one test, removed with everything in it (and anything mounted in it) at
// the end. Open to every user, so that the permission cases can work in it as nobody.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavo-reliability-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    ::chmod(path_.c_str(), 0777);
  }
  ~Scratch() {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) runCommand("umount -l " + shellQuoted(*it) + " 2>/dev/null");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // A small tmpfs at `name` (root only); false when it cannot be mounted.
  bool mountTmpfs(const std::string& name, const std::string& options) {
    const std::filesystem::path point = path_ / name;
    std::filesystem::create_directories(point);
    if (::geteuid() != 0) return false;
    if (runCommand("mount -t tmpfs -o " + options + " tmpfs " + shellQuoted(point.string()) + " 2>/dev/null").status != 0) {
      return false;
    }
    mounts_.push_back(point.string());
    return true;
  }

 private:
  std::filesystem::path path_;
  std::vector<std::string> mounts_;
};

class Pane {
 public:
  // `script` runs under sh in `folder` with a UTF-8 locale; the shell stays alive afterwards,
  // also through a Ctrl-C meant for the program (a trap, which the program does not inherit).
  Pane(const std::filesystem::path& folder, const std::string& script, const std::string& term = "xterm-256color") {
    static std::atomic<int> counter{0};
    socket_ = "tavo-reliability-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const std::filesystem::path scriptFile = folder / (socket_ + ".sh");
    makeFile(scriptFile, "trap : INT\nexport LC_ALL=C.UTF-8 TERM=" + term + "\n" + script + "\nexec sleep 600\n");
    tmux("new-session -d -x 80 -y 25 -c " + shellQuoted(folder.string()) + " " +
         shellQuoted("sh " + shellQuoted(scriptFile.string())));
  }
  ~Pane() {
    tmux("kill-server");
    ::unlink(("/tmp/tmux-" + std::to_string(::getuid()) + "/" + socket_).c_str());
  }
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  // Key names as tmux knows them ("F1", "Escape", "C-c", "Tab", "Enter", "Down").
  void keys(const std::string& names) { tmux("send-keys -t 0 " + names); }
  void type(const std::string& text) { tmux("send-keys -t 0 -l -- " + shellQuoted(text)); }
  // Replaces what runs in the pane with `command` (a new program in the same terminal). The
  // pane stays when a program in it dies, so that the next one can be started there.
  void respawn(const std::string& command) {
    tmux("set-option -t 0 remain-on-exit on");
    tmux("respawn-pane -k -t 0 " + shellQuoted(command));
  }

  std::vector<std::string> rows() {
    std::istringstream in(tmux("capture-pane -p -N -t 0"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
    }
    lines.resize(25);
    return lines;
  }
  // Row 1 to 25, trailing blanks removed.
  std::string row(int number) { return rows()[static_cast<std::size_t>(number - 1)]; }
  bool shows(const std::string& text) {
    for (const std::string& line : rows()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool waitForRow(int number, const std::string& text) { return eventually([&] { return row(number) == text; }); }
  bool waitForText(const std::string& text) { return eventually([&] { return shows(text); }); }
  bool rowStartsWith(int number, const std::string& start) { return row(number).rfind(start, 0) == 0; }
  bool waitForRowStart(int number, const std::string& start) {
    return eventually([&] { return rowStartsWith(number, start); });
  }
  // Whether the terminal shows the program's alternate screen, and whether the cursor is shown.
  bool onAlternateScreen() { return tmux("display-message -p -t 0 '#{alternate_on}'") == "1\n"; }
  bool cursorShown() { return tmux("display-message -p -t 0 '#{cursor_flag}'") == "1\n"; }

  std::string dump() {
    std::string text = "\n";
    for (const std::string& line : rows()) text += "|" + line + "\n";
    return text;
  }

 private:
  std::string tmux(const std::string& arguments) {
    return runCommand("tmux -u -f /dev/null -L " + socket_ + " " + arguments + " 2>/dev/null").output;
  }

  std::string socket_;
};

// The end of a program run in a pane by `finishedScript`: its exit status once it is written.
inline std::string finishedScript(const std::string& command) {
  return command + "\necho $? > exit.tmp\nmv exit.tmp exit.txt\n";
}
inline bool waitForExit(const std::filesystem::path& folder) {
  return eventually([&] { return std::filesystem::exists(folder / "exit.txt"); });
}
inline int exitStatus(const std::filesystem::path& folder) { return std::atoi(fileBytes(folder / "exit.txt").c_str()); }

}  // namespace tavo::reliability
