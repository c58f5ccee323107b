#pragma once
// The console demo in a real terminal pane, in a folder of the test's own. The pane's script
// records `stty -g` before and after the demo and its exit status ("status N" on the screen).

#include <filesystem>
#include <string>

#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {

inline TmuxPane demoPane(const TempFolder& folder, const std::string& term = "tmux-256color",
                         PaneSize size = {}) {
  return TmuxPane(folder.path(),
                  "stty -g > stty.before\n" +
                      shellQuoted(std::string(TAVO_BIN_DIR) + "/tavo_console_demo") +
                      "\necho \"status $?\"\nstty -g > stty.after",
                  term, size);
}

// The demo's process id, once it has started (the demo writes it to demo.pid).
inline std::string demoPid(const TempFolder& folder) {
  std::string pid;
  eventually([&] {
    pid = folder.read("demo.pid");
    return !pid.empty() && pid.back() == '\n';
  });
  if (!pid.empty()) pid.pop_back();
  return pid;
}

}  // namespace tavo::testing
