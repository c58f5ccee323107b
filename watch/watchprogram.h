#pragma once
// tavowatch: serves a page that shows watched runs (`tavo batch --watch DIR`) live, read-only.

#include <iosfwd>
#include <string>
#include <vector>

namespace tavo::watch {

// Runs the program on its arguments (without the program's name) until SIGINT, SIGTERM or
// SIGHUP; the exit status: 0, 1 a failure (one line on `err`), 2 bad arguments.
int runTavowatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tavo::watch
