#pragma once
// The options every program answers before it touches anything (--help and --version), read
// through CLI11 for the programs whose other arguments are a command tail of their own.

#include <span>
#include <string>
#include <vector>

namespace tavo {

struct StandardOptions {
  bool help = false;
  bool version = false;
  // Every other argument, in the order given: the program's own tail, unknown options among
  // them for the program to answer in its own words.
  std::vector<std::string> rest;
};

// `arguments` without the program's name.
StandardOptions readStandardOptions(std::span<const std::string> arguments);

}  // namespace tavo
