/*
 * Turns tavostat's arguments into a choice of form, input file and plot settings in two stages.
 * CLI11 first fills a Given with what was typed, then four rule functions run in a fixed order
 * over that Given and one TavostatOptions that they share. A rule returns a reason to stop the
 * command, or nullopt to pass control on, and later rules rely on the form that earlier ones
 * stored. The usage and help texts are written by hand, separately from those rules, so a change
 * to a rule needs a matching change there.
 */
#include "plotter/options.h"

#include <CLI/CLI.hpp>

namespace tavo {

namespace {

// What was typed, before any judgement. The optional members keep an option that was left out
// (nullopt) apart from one given an empty name, a difference refuseEmptyNames depends on.
struct Given {
  bool fit = false;
  bool terminal = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> png;
  std::optional<std::string> csv;
  std::optional<std::string> graphics;
  std::optional<std::string> log;
  std::optional<std::string> muller;
  std::optional<std::string> landscape;
};

// The parser only reads what was given; which combinations make sense is decided below, with
// reasons in the program's own words.
std::optional<std::string> readArguments(const std::vector<std::string>& arguments, Given& given) {
  CLI::App app{"", "tavostat"};
  // Called without a name, this removes CLI11's built-in help flag, which would clash with the
  // --help added below and would end the parse with an exception of its own. As an ordinary flag,
  // --help just sets a bool.
  app.set_help_flag();
  // The parser keeps references to the members of `given` and writes them during parse(), so
  // `given` has to outlive `app`.
  app.add_flag("--fit", given.fit);
  app.add_flag("--terminal", given.terminal);
  app.add_flag("--help", given.help);
  app.add_flag("--version", given.version);
  app.add_option("--png", given.png);
  app.add_option("--csv", given.csv);
  app.add_option("--graphics", given.graphics);
  app.add_option("--muller", given.muller);
  app.add_option("--landscape", given.landscape);
  app.add_option("LOG", given.log);
  // CLI11 takes the arguments last to first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    // Copied into a string, because the text belongs to the exception, which ends with this
    // handler.
    return std::string(error.what());
  }
  return std::nullopt;
}

}  // namespace

// Matches the exact lower-case spelling: "sixel" is found, "Sixel" gives nullopt, which
// chooseDetails turns into a reason.
std::optional<TerminalGraphics> terminalGraphicsNamed(const std::string& name) {
  if (name == "symbols") return TerminalGraphics::symbols;
  if (name == "sixel") return TerminalGraphics::sixel;
  if (name == "kitty") return TerminalGraphics::kitty;
  if (name == "iterm2") return TerminalGraphics::iterm2;
  return std::nullopt;
}

namespace {

// An output given an empty name ("--csv ''") names no file: the command is wrong, as tavo
// batch says of its own. (An empty LOG is a file name that fails, as in the dialogue.)
std::optional<std::string> refuseEmptyNames(const Given& given, TavostatOptions&) {
  if (given.png && given.png->empty()) return std::string("--png needs a file name");
  if (given.csv && given.csv->empty()) return std::string("--csv needs a file name");
  if (given.muller && given.muller->empty()) return std::string("--muller needs a file name");
  return std::nullopt;
}

// Which form the given options ask for, with its output file; a reason when they ask for more
// than one.
std::optional<std::string> chooseForm(const Given& given, TavostatOptions& options) {
  // For example, --png a.png with --terminal counts 2 and is refused; --png a.png alone counts 1.
  const int outputs = (given.png ? 1 : 0) + (given.csv ? 1 : 0) + (given.terminal ? 1 : 0);
  if (outputs > 1) return std::string("--png, --csv and --terminal do not go together");
  if (given.png) {
    options.form = TavostatForm::png;
    options.output = *given.png;
  } else if (given.csv) {
    options.form = TavostatForm::csv;
    options.output = *given.csv;
  } else if (given.terminal) {
    options.form = TavostatForm::terminal;
  }
  return std::nullopt;
}

// The log, which the forms without questions need; given alone, it is shown, and without it
// tavostat asks for it.
std::optional<std::string> chooseLog(const Given& given, TavostatOptions& options) {
  if (given.landscape) {
    // The last condition refuses a landscape without an output form, so `window` never gets past
    // this point with `landscape` set. Naming --muller here also settles the case of both options
    // before the --muller branch is reached.
    if (given.log || given.csv || given.fit || given.muller || (!given.png && !given.terminal))
      return std::string("--landscape takes its table of mutants alone, with --png or --terminal");
    options.landscape = true;
    options.log = *given.landscape;
    return std::nullopt;
  }
  if (given.muller) {
    if (given.log || given.csv || given.fit)
      return std::string("--muller takes its abundance file alone, with --png or --terminal");
    options.muller = true;
    // "--muller a.csv" alone arrives as `window`, the form that asks for a log; since the file is
    // already named, it becomes `shownLog`. With --png or --terminal the form is kept.
    if (options.form == TavostatForm::window) options.form = TavostatForm::shownLog;
    options.log = *given.muller;
    return std::nullopt;
  }
  if (options.form == TavostatForm::window) {
    // No log and no output option: the form stays `window` and `log` stays empty. This is no
    // error, and "--fit" alone also ends here.
    if (!given.log) return std::nullopt;
    options.form = TavostatForm::shownLog;
  } else if (!given.log) {
    // chooseForm let at most one output option through and `window` was handled above, so the
    // option named here is the one that was given.
    return std::string(given.png ? "--png" : given.csv ? "--csv" : "--terminal") + " needs a LOG";
  }
  options.log = *given.log;
  return std::nullopt;
}

// --fit and --graphics, where they go with the form.
std::optional<std::string> chooseDetails(const Given& given, TavostatOptions& options) {
  if (given.fit && options.form == TavostatForm::csv)
    return std::string("--fit goes with the plot, not with --csv");
  // Set even when --fit is absent, and before the early return for a missing --graphics, so the
  // axis is settled for every form that gets this far.
  options.axis = given.fit ? HorizontalAxis::fitted : HorizontalAxis::cycleNumbers;
  if (!given.graphics) return std::nullopt;
  if (options.form != TavostatForm::terminal) return std::string("--graphics goes with --terminal");
  // An unknown name leaves `graphics` empty, the same state as no --graphics at all, hence the
  // check that follows.
  options.graphics = terminalGraphicsNamed(*given.graphics);
  if (!options.graphics)
    return "--graphics takes symbols, sixel, kitty or iterm2, not '" + *given.graphics + "'";
  return std::nullopt;
}

}  // namespace

std::variant<TavostatOptions, std::string> parseTavostatArguments(
    const std::vector<std::string>& arguments) {
  Given given;
  if (const auto reason = readArguments(arguments, given)) return *reason;
  TavostatOptions options;
  // Decided before the rules, so "--help --png a.png --csv b.csv" still gives the help, and --help
  // wins over --version. A parse error comes earlier still: an unknown option beside --help
  // returns the parser's reason.
  if (given.help || given.version) {
    options.form = given.help ? TavostatForm::help : TavostatForm::version;
    return options;
  }
  // The first reason wins, so the order also picks the message: "--csv out.csv --fit" without a
  // LOG reports the missing LOG, not the clash with --fit. Options filled in before a refusal are
  // dropped.
  for (const auto choose : {refuseEmptyNames, chooseForm, chooseLog, chooseDetails}) {
    if (const auto reason = choose(given, options)) return *reason;
  }
  return options;
}

// The brackets mirror chooseLog: an output form is optional after --muller, but one of the two is
// required after --landscape.
std::string tavostatUsage() {
  return "usage: tavostat [--fit] [LOG]\n"
         "       tavostat [--fit] --png OUT.png LOG\n"
         "       tavostat --terminal [--fit] [--graphics MODE] LOG\n"
         "       tavostat --csv OUT.csv LOG\n"
         "       tavostat --muller ABUNDANCE.csv [--png OUT.png | --terminal]\n"
         "       tavostat --landscape MUTANTS.csv (--png OUT.png | --terminal)\n"
         "       tavostat --help | --version\n";
}

std::string tavostatHelp() {
  // The usage lines come first and are reused, not repeated; being a std::string, they also make
  // the + with the literal below valid.
  return tavostatUsage() +
         "\n"
         "Plots a statistics log written by tavo: eleven curves over the cycles (individuals,\n"
         "mutation frequency, the eight terrain counts, species) on a 640 x 350 screen of 16\n"
         "colours. F1 or any key ends the plot. LOG is the log itself, or its records as CSV\n"
         "(tavo batch --csv, tavostat --csv).\n"
         "\n"
         "With no arguments tavostat asks for the log's name and shows the plot in a window;\n"
         "without a graphical display, inside the terminal as with --terminal. A LOG given\n"
         "alone is shown the same way at once, without the question.\n"
         "\n"
         "Options:\n"
         "  --fit              spread the log's cycle range over the whole plot, every record\n"
         "                     drawn, instead of placing each record at its cycle number\n"
         "                     (with the window, --png and --terminal)\n"
         "  --png OUT.png      write the plot to a PNG file, without a window\n"
         "  --terminal         show the plot inside the terminal: sixel, kitty or iTerm2\n"
         "                     graphics where the terminal has them, else Unicode symbols\n"
         "  --graphics MODE    with --terminal: symbols, sixel, kitty or iterm2, instead of\n"
         "                     what the terminal is known for (symbols inside tmux or screen)\n"
         "  --csv OUT.csv      write the log's records as comma-separated values, one line\n"
         "                     each after a header line; - writes to standard output\n"
         "  --landscape FILE   with --png or --terminal: the landscape of a table of tavo\n"
         "                     analyze mutants, genes down, values across, each cell\n"
         "                     coloured by its s\n"
         "  --muller FILE      plot an abundance file of tavo instead of a log: the clades\n"
         "                     through time, stacked by share, nested in their ancestors,\n"
         "                     coloured by root (in the window, with --png or --terminal)\n"
         "  --help             show this help and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "Exit status: 0 when done, 1 when the log cannot be read or is not a statistics log\n"
         "or an output cannot be written, 2 for arguments that make no sense.\n"
         "\n"
         "Examples:\n"
         "  tavostat --fit stat.log\n"
         "  tavostat --fit --png run.png stat.log\n"
         "  tavostat --csv - stat.log | head\n"
         "\n"
         "See tavostat(1).\n";
}

}  // namespace tavo
