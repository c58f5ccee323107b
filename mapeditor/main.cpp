// tavoedit: the full-screen map editor.

#include <csignal>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "mapeditor/commandtail.h"
#include "mapeditor/editor.h"
#include "mapeditor/rescue.h"
#include "shared/codepage.h"
#include "shared/console/terminal.h"
#include "shared/failures.h"
#include "shared/signals.h"
#include "shared/standardoptions.h"
#include "shared/version.h"
#include "shared/waysout.h"
#include "shared/worldsize.h"

namespace {

// SIGHUP and SIGTERM mean the terminal was closed or the system ends the editor: not the
// user's wish, so the map is rescued. The line saying so goes to stderr once the terminal is
// given back, where it stays readable.
void rescueAfterSignal(const tavo::Editor& editor) {
  const int signal = tavo::pendingTerminationSignal();
  if (signal != SIGHUP && signal != SIGTERM) return;
  const std::string line = tavo::rescueMap(editor);
  if (!line.empty()) std::cerr << line << '\n';
}

int runFullScreen(tavo::Editor& editor) {
  int status = 0;
  // A failure's report rescues the map itself, and Esc or Ctrl-C rescue nothing; only an editor
  // that ended otherwise may have been ended by the terminal or the system.
  bool lookForSignal = false;
  {
    tavo::TextScreen screen;
    tavo::Keyboard keyboard;
    tavo::TerminalSession session(screen, keyboard);
    // The report is kept as messages, the message, the rescue line and an empty line: the
    // session ends each kept message with a line end of its own.
    auto report = [&](int code) {
      const std::string rescued = tavo::rescueMap(editor);
      session.keepAfterExit(tavo::reportEditorFailure(editor, screen, code, rescued));
      if (!rescued.empty()) session.keepAfterExit(rescued);
      session.keepAfterExit("");
      return 1;
    };
    status = tavo::exitStatusOf(
        [&] {
          tavo::startEditor(editor, screen);
          tavo::runEditor(editor, screen, keyboard);
          lookForSignal = true;
          return 0;
        },
        report,
        [&](int signalStatus) {
          lookForSignal = true;
          return signalStatus;
        });
  }
  if (lookForSignal) rescueAfterSignal(editor);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> given(argv + 1, argv + argc);
  // --help, --version and unknown options are answered before the terminal is taken. Other
  // words are the command tail, "LCD" and "/?" among them.
  const tavo::StandardOptions options = tavo::readStandardOptions(given);
  if (options.help) {
    std::cout << "Usage: tavoedit [LCD | /?]\n"
                 "       tavoedit --help | --version\n"
              << "Edit a TAVO map file (" << tavo::classicColumns << " x " << tavo::classicRows
              << " terrain digits) on the full screen.\n\n"
                 "  LCD        draw black on light grey\n"
                 "  /?         show who made the editor and exit\n"
                 "  --help     show this help and exit\n"
                 "  --version  show the version and exit\n\n"
                 "Keys: the arrow keys move the cursor, any character key types it (tavo\n"
                 "uses the terrain digits 0 to 7), Tab saves the map, Enter loads a map,\n"
                 "Esc ends without saving.\n\n"
                 "See tavoedit(1).\n";
    return 0;
  }
  if (options.version) {
    std::cout << tavo::versionLine("tavoedit") << '\n';
    return 0;
  }
  for (const std::string& argument : options.rest) {
    if (argument.starts_with('-')) {
      std::cerr << "tavoedit: unknown option '" << argument << "'\n"
                << "Usage: tavoedit [LCD | /?] [--help] [--version]\n";
      return 2;
    }
  }
  const std::vector<std::string_view> arguments(options.rest.begin(), options.rest.end());
  tavo::Editor editor;
  switch (tavo::tailOption(tavo::commandTail(arguments))) {
    case tavo::TailOption::help:
      for (std::string_view line : tavo::helpLines())
        std::cout << tavo::utf8FromCp865(line) << '\n';
      return 0;
    case tavo::TailOption::lcd: editor.colours = tavo::lcdColours; break;
    case tavo::TailOption::none: break;
  }
  try {
    return runFullScreen(editor);
  } catch (const std::runtime_error& error) {
    std::cerr << "tavoedit: " << error.what() << '\n';
    return 1;
  }
}
