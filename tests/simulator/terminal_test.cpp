// tavo in a real terminal: a detached 80 x 25 tmux pane on a tmux server of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/simulator/worldfixture.h"

namespace tavo {
namespace {

std::string commandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), got);
    ::pclose(pipe);
  }
  return output;
}

std::string quoted(const std::string& text) {
  std::string result = "'";
  for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// The deadline only bounds a hanging program; how long anything takes is never checked.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Pane {
 public:
  Pane(const std::filesystem::path& folder, const std::string& script, const std::string& name = "pane")
      : socket_("tavo-simcore-" + std::to_string(::getpid()) + "-" + name) {
    const auto scriptFile = folder / (name + ".sh");
    // A terminal without background colour erase, so that capture-pane reports the colour of
    // every blank the program draws.
    std::ofstream(scriptFile) << "export LC_ALL=C.UTF-8 TERM=screen\n" << script << "\nexec sleep 600\n";
    tmux("new-session -d -x 80 -y 25 -c " + quoted(folder.string()) + " " + quoted("sh " + quoted(scriptFile.string())));
  }
  ~Pane() { tmux("kill-server"); }
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  void sendKeys(const std::string& names) { tmux("send-keys -t 0 " + names); }

  std::vector<std::string> rows(const char* options = "") {
    std::istringstream in(tmux(std::string("capture-pane -p -N -t 0 ") + options));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.resize(25);
    return lines;
  }
  std::string row(int number) {
    std::string line = rows()[std::size_t(number - 1)];
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }

 private:
  std::string tmux(const std::string& arguments) {
    return commandOutput("tmux -u -f /dev/null -L " + socket_ + " " + arguments + " 2>/dev/null");
  }
  std::string socket_;
};

const std::string menuLine = "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";

// The number after "Syklus nr." on row 24, or 0 while none is shown.
int shownCycle(Pane& pane) {
  const std::string line = pane.row(24);
  const std::string label = "Syklus nr.";
  if (line.rfind(label, 0) != 0) return 0;
  return std::atoi(line.c_str() + label.size());
}

TEST(Terminal, EmptyMapThenCyclesCountUpUntilTheConsoleEndsTheRun) {
  testing::ScratchFolder folder;
  const std::string tavo = std::string(TAVO_BIN_DIR) + "/tavo";
  Pane pane(folder.path(), "stty -g > before.txt\n" + quoted(tavo) +
                               "\necho $? > status.txt\nstty -g > after.tmp\nmv after.tmp after.txt\n");

  ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; })) << pane.row(24);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(pane.row(row), "") << "row " << row;
  // Blanks on blue: the map's first row sets background 4 (blue on an 8-colour terminal) for
  // 80 blanks, and the rows below continue in it.
  const std::string coloured = pane.rows("-e")[0];
  EXPECT_NE(coloured.find("\x1b[44m" + std::string(80, ' ')), std::string::npos) << coloured;

  pane.sendKeys("f");
  int first = 0;
  ASSERT_TRUE(eventually([&] { return (first = shownCycle(pane)) > 0; })) << pane.row(24);
  ASSERT_TRUE(eventually([&] { return shownCycle(pane) > first; })) << pane.row(24);
  EXPECT_NE(pane.row(24).find("Antall individer: 0"), std::string::npos) << pane.row(24);

  pane.sendKeys("F1");
  ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; })) << pane.row(24);
  pane.sendKeys("Escape");
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(folder.path() / "after.txt"); }));
  EXPECT_EQ(readFile(folder.path() / "status.txt"), "0\n");
  EXPECT_EQ(readFile(folder.path() / "after.txt"), readFile(folder.path() / "before.txt"));
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Terminal, SecondSimulatorInTheSameFolderReportsFailure55AndTouchesNoFile) {
  testing::ScratchFolder folder;
  const std::string tavo = quoted(std::string(TAVO_BIN_DIR) + "/tavo");
  Pane first(folder.path(), tavo + "\necho $? > first.txt\n", "first");
  ASSERT_TRUE(eventually([&] { return first.row(24) == menuLine; })) << first.row(24);
  const std::string current = fileBytes(folder.path() / "currdna.dnm");
  const std::string next = fileBytes(folder.path() / "newdna.dnm");

  Pane second(folder.path(), tavo + "\necho $? > second.tmp\nmv second.tmp second.txt\n", "second");
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(folder.path() / "second.txt"); }));
  EXPECT_EQ(readFile(folder.path() / "second.txt"), "1\n");
  ASSERT_TRUE(eventually([&] { return second.row(1).find("Feilkode: 55") != std::string::npos; })) << second.row(1);
  EXPECT_EQ(second.row(1), "En feil oppstod i programmet. Feilkode: 55");
  EXPECT_EQ(fileBytes(folder.path() / "currdna.dnm"), current);
  EXPECT_EQ(fileBytes(folder.path() / "newdna.dnm"), next);

  first.sendKeys("Escape");
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(folder.path() / "first.txt"); }));
}

}  // namespace
}  // namespace tavo
