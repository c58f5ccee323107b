#pragma once
// The four programs as the reliability tests run them: from the build's folder, in a tmux pane
// or a shell of the test's own folder, each noting its exit status in that folder when it ends.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo::reliability {

using testing::CommandResult;
using testing::eventually;
using testing::fileText;
using testing::runCommand;
using testing::shellQuoted;
using testing::TempFolder;
using testing::TmuxPane;
using testing::writeFile;

// These tests run many programs side by side, under the sanitizers too: their waits allow more
// than the usual deadline, which still only bounds a program that hangs.
inline constexpr std::chrono::seconds longDeadline{60};

// What each program shows once it waits for its first key: tavo's console, the editor's help line.
inline const std::string tavoMenuLine =
    "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";
inline const std::string editorHelpLine = "KARTTEGNER - TAB = Lagre            Enter = Hente fil.";

// A console command of tavo: its letter, then `text` and Enter once row 1 shows `prompt`.
inline void answer(TmuxPane& pane, const std::string& letter, const std::string& prompt,
                   const std::string& text) {
  pane.sendText(letter);
  ASSERT_TRUE(pane.waitForRowStart(1, prompt)) << pane.dump();
  pane.sendText(text);
  pane.sendKeys({"Enter"});
}

inline std::string program(const std::string& name) {
  return std::string(TAVO_BIN_DIR) + "/" + name;
}

// The end of a program run in a pane by `finishedScript`: its exit status once it is written.
inline std::string finishedScript(const std::string& command) {
  return command + "\necho $? > exit.tmp\nmv exit.tmp exit.txt\n";
}
inline bool waitForExit(const std::filesystem::path& folder) {
  return eventually([&] { return std::filesystem::exists(folder / "exit.txt"); }, longDeadline);
}
inline int exitStatus(const std::filesystem::path& folder) {
  return std::atoi(fileText(folder / "exit.txt").c_str());
}

}  // namespace tavo::reliability
