#include "shared/standardoptions.h"

#include <CLI/CLI.hpp>

namespace tavo {

StandardOptions readStandardOptions(std::span<const std::string> arguments) {
  StandardOptions options;
  CLI::App app;
  app.set_help_flag();
  app.add_flag("--help", options.help);
  app.add_flag("--version", options.version);
  // The tail is the program's: CLI11 hands back whatever is not one of the two flags, unknown
  // options included, and never stops at "--".
  app.allow_extras();
  app.prefix_command(false);
  // CLI11 takes the arguments last to first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError&) {
    // Only a value given to one of the flags (--help=x) gets here: a word of the tail.
    options = StandardOptions{};
    options.rest.assign(arguments.begin(), arguments.end());
    return options;
  }
  options.rest = app.remaining();
  return options;
}

}  // namespace tavo
