#pragma once
// Running tavostat itself from a test: a shell script in the test's own folder, and a virtual
// X server of the test's own for the window.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/virtualdisplay.h"

namespace tavo::testing {

inline const std::string tavostatPath = std::string(TAVO_BIN_DIR) + "/tavostat";

// Runs `script` with sh; gives its exit status (-1 when it did not exit normally).
inline int runScript(const std::string& script) {
  const int status = std::system(script.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// For runs that start the video system: SDL, D-Bus and the X libraries that SDL loads and
// unloads keep small allocations to the end, which a leak check under the sanitizers would
// report as tavostat's own. Memory errors are still caught.
inline const std::string withoutLeakCheck = "LSAN_OPTIONS=detect_leaks=0 ";

inline bool commandExists(const std::string& name) {
  return runScript("command -v " + name + " >/dev/null 2>&1") == 0;
}

}  // namespace tavo::testing
