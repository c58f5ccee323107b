#pragma once
// tavostat's command line: the forms it takes, read into one plain value before anything else
// happens, and the texts of --help and of the usage lines.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavo {

enum class TavostatForm {
  window,    // no arguments: the questions on the console, then the plot in a window
  shownLog,  // LOG alone: its plot in a window, or in the terminal without a display
  png,       // --png OUT.png LOG
  terminal,  // --terminal LOG
  csv,       // --csv OUT.csv LOG ("-" for standard output)
  help,
  version,
};

enum class TerminalGraphics { symbols, sixel, kitty, iterm2 };

// How the plot spans the horizontal axis: at each record's cycle number, or fitted so that
// the log's cycle range fills the plot area.
enum class HorizontalAxis { cycleNumbers, fitted };

struct TavostatOptions {
  TavostatForm form = TavostatForm::window;
  HorizontalAxis axis = HorizontalAxis::cycleNumbers;
  std::string output;      // the PNG or CSV file
  std::string log;         // or the abundance file of a Muller plot
  bool muller = false;     // --muller ABUNDANCE.csv: that file's Muller plot
  bool landscape = false;  // --landscape MUTANTS.csv: the landscape of tavo analyze mutants
  std::optional<TerminalGraphics> graphics;  // asked for; otherwise what the terminal shows best
};

// The options, or the one-line reason why the arguments make no sense.
std::variant<TavostatOptions, std::string> parseTavostatArguments(
    const std::vector<std::string>& arguments);

std::optional<TerminalGraphics> terminalGraphicsNamed(const std::string& name);

// The forms, one to a line, as after "usage:".
std::string tavostatUsage();
// --help: the forms, what they do, the options, the exit status.
std::string tavostatHelp();

}  // namespace tavo
