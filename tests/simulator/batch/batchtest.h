#pragma once
// What the tests of `tavo batch` share: the real program run in a folder of its own that holds
// a cell file and a map, in the foreground (its status, stdout and stderr) or in the background.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "simulator/core/statusimage.h"
#include "simulator/runfiles/statusfile.h"
#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {

struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

struct BatchTest : ::testing::Test {
  BatchTest() {
    std::filesystem::copy_file(std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel",
                               folder / "gress.cel");
    std::filesystem::copy_file(std::string(TAVO_SOURCE_DIR) + "/examples/variert.kart",
                               folder / "variert.kart");
  }

  Finished tavo(const std::string& arguments) const {
    const std::string command = "cd " + shellQuoted(folder.path().string()) + " && " +
                                TAVO_BIN_DIR + "/tavo " + arguments + " 2>stderr.txt";
    const CommandResult result = runCommand(command);
    return {result.status, result.output, folder.read("stderr.txt")};
  }

  // Starts the program in the background; its process id.
  pid_t start(const std::vector<std::string>& arguments) const {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(folder.path().c_str()) != 0) ::_exit(127);
      std::vector<std::string> words = {std::string(TAVO_BIN_DIR) + "/tavo", "batch"};
      words.insert(words.end(), arguments.begin(), arguments.end());
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return child;
  }

  static int waitFor(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The cycle number of a saved world; -1 while there is none.
  double savedCycle(const std::string& name) const {
    if (!folder.exists(name)) return -1;
    const auto saved = readStatusFile(folder.file(name));
    return saved ? saved->cycleNumber : -1;
  }

  TempFolder folder;
};

}  // namespace tavo::testing
