// tavodyr: the cell designer, a line dialogue on standard input and output.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "celldesigner/designer.h"
#include "shared/console/keyboard.h"
#include "shared/failures.h"
#include "shared/standardoptions.h"
#include "shared/version.h"
#include "shared/waysout.h"

// Answers the standard options, refuses other arguments, then runs the dialogue through
// exitStatusOf, which is handed the failure report as well. Help is tested first, so it wins when
// both options are given.
int main(int argc, char** argv) {
  // --help and --version are answered before anything is asked or written; the designer itself
  // takes no arguments.
  const tavo::StandardOptions options =
      tavo::readStandardOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (options.help) {
    std::cout << "Usage: tavodyr\n"
                 "       tavodyr --help | --version\n"
                 "Write a TAVO cell file: asks for the name of the new file, then for the 20\n"
                 "gene values one by one (whole numbers 0 to 255; an empty line is 0).\n\n"
                 "  --help     show this help and exit\n"
                 "  --version  show the version and exit\n\n"
                 "See tavodyr(1).\n";
    return 0;
  }
  if (options.version) {
    std::cout << tavo::versionLine("tavodyr") << '\n';
    return 0;
  }
  // Any argument left over ends the run before the console exists; status 2 keeps a mistyped
  // command line apart from a failed dialogue, which gives 1.
  if (!options.rest.empty()) {
    const std::string& argument = options.rest.front();
    std::cerr << "tavodyr: "
              << (argument.starts_with('-') ? "unknown option '" : "unexpected argument '")
              << argument << "'\nUsage: tavodyr [--help] [--version]\n";
    return 2;
  }
  tavo::LineConsole console(std::cin, std::cout);
  tavo::Designer designer{console};
  // Input decides, not output: with `tavodyr > log` typed at a keyboard, the terminal still echoes
  // the Enter.
  designer.echo = isatty(STDIN_FILENO) ? tavo::ReplyEcho::byTerminal : tavo::ReplyEcho::byDesigner;
  // Holding the designer by reference lets the report see atLineStart as the dialogue left it. The
  // code goes into the report only; the status is 1 for 5 and 62 alike.
  auto report = [&](int code) {
    tavo::reportDesignerFailure(designer, code);
    return 1;
  };
  return tavo::exitStatusOf(
      [&] {
        tavo::runDesigner(designer);
        return 0;
      },
      report, tavo::signalStatus);
}
