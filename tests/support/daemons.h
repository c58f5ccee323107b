#pragma once
// The daemons a test starts for the engines that run tavo on many machines (a real sshd, a real
// Slurm cluster of one node), through the support scripts beside this file.

#include <unistd.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "tests/support/tmuxpane.h"

namespace tavo::testing {

inline const std::string supportFolder = std::string(TAVO_SOURCE_DIR) + "/tests/support/";

// Why the engine cannot be started here, or empty when it can.
inline std::string missingFor(std::initializer_list<const char*> programs) {
  if (::geteuid() != 0) return "the daemons need root";
  for (const char* program : programs)
    if (runCommand(std::string("command -v ") + program + " >/dev/null").status != 0)
      return std::string(program) + " is not installed";
  return "";
}

// A daemon set started by one of the support scripts, stopped again however the test ends.
class Daemons {
 public:
  Daemons(std::string script, std::string folder, const std::string& settings = "")
      : script_(std::move(script)), folder_(std::move(folder)) {
    const CommandResult started =
        runCommand(script_ + " start " + shellQuoted(folder_) + " " + settings + " 2>&1");
    if (started.status == 0)
      output_ = started.output.substr(0, started.output.find('\n'));
    else
      failure_ = started.output;
  }
  ~Daemons() { runCommand(script_ + " stop " + shellQuoted(folder_) + " 2>&1"); }
  Daemons(const Daemons&) = delete;
  Daemons& operator=(const Daemons&) = delete;

  const std::string& output() const { return output_; }
  const std::string& failure() const { return failure_; }

 private:
  std::string script_;
  std::string folder_;
  std::string output_;
  std::string failure_;
};

}  // namespace tavo::testing
