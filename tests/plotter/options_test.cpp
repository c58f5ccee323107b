/*
 * Checks how command lines are turned into options. parseTavostatArguments gives either a
 * TavostatOptions or a string with the reason for refusing, and the tests tell the two apart with
 * std::get_if. One table pairs argument lists with the options expected of them, a second holds
 * lists that must be refused, and the last test searches the help text. The functions are called
 * directly, without starting the program.
 */
#include "plotter/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

// One accepted argument list and the options it must give. What the arguments leave out is
// expected at its default: the cycle axis, empty `output` and `log`, no `graphics`.
struct Case {
  std::vector<std::string> arguments;
  TavostatForm form;
  HorizontalAxis axis;
  std::string output;
  std::string log;
  // Without a value when --graphics was not given, so a plain --terminal stays distinct from an
  // explicit choice of symbols.
  std::optional<TerminalGraphics> graphics;
};

constexpr HorizontalAxis cycles = HorizontalAxis::cycleNumbers;

std::string named(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]";
  return text;
}

TEST(TavostatOptions, EveryFormReadsItsArguments) {
  using enum TavostatForm;
  // Options may stand before or after the log, and a value may follow as its own argument or after
  // '='. In the last case --help wins over --png, and out.png must not remain in `output`.
  const Case cases[] = {
      {{}, window, cycles, "", "", {}},
      {{"--fit"}, window, HorizontalAxis::fitted, "", "", {}},
      {{"stat.log"}, shownLog, cycles, "", "stat.log", {}},
      {{"stat.log", "--fit"}, shownLog, HorizontalAxis::fitted, "", "stat.log", {}},
      {{"--png", "out.png", "stat.log"}, png, cycles, "out.png", "stat.log", {}},
      {{"stat.log", "--fit", "--png", "out.png"},
       png,
       HorizontalAxis::fitted,
       "out.png",
       "stat.log",
       {}},
      {{"--png=out.png", "stat.log"}, png, cycles, "out.png", "stat.log", {}},
      {{"--csv", "-", "stat.log"}, csv, cycles, "-", "stat.log", {}},
      {{"--csv", "out.csv", "stat.log"}, csv, cycles, "out.csv", "stat.log", {}},
      {{"--terminal", "stat.log"}, terminal, cycles, "", "stat.log", {}},
      {{"--terminal", "--fit", "--graphics", "sixel", "stat.log"},
       terminal,
       HorizontalAxis::fitted,
       "",
       "stat.log",
       TerminalGraphics::sixel},
      {{"--graphics=symbols", "--terminal", "stat.log"},
       terminal,
       cycles,
       "",
       "stat.log",
       TerminalGraphics::symbols},
      {{"--help"}, help, cycles, "", "", {}},
      {{"--version"}, version, cycles, "", "", {}},
      {{"--png", "out.png", "--help"}, help, cycles, "", "", {}},
  };
  for (const Case& c : cases) {
    const auto parsed = parseTavostatArguments(c.arguments);
    const auto* options = std::get_if<TavostatOptions>(&parsed);
    // std::get would throw if `parsed` held options, but the streamed text is evaluated only when
    // the assertion fails, and then `parsed` holds the reason.
    ASSERT_NE(options, nullptr) << named(c.arguments) << ": " << std::get<std::string>(parsed);
    EXPECT_EQ(options->form, c.form) << named(c.arguments);
    EXPECT_EQ(options->axis, c.axis) << named(c.arguments);
    EXPECT_EQ(options->output, c.output) << named(c.arguments);
    EXPECT_EQ(options->log, c.log) << named(c.arguments);
    EXPECT_EQ(options->graphics, c.graphics) << named(c.arguments);
  }
}

TEST(TavostatOptions, ArgumentsThatMakeNoSenseAreRefusedWithAReason) {
  // Besides unknown options and missing values, these are combinations: two output forms, --fit
  // with --csv, --graphics without --terminal, and a repeated --png, where the last one does not
  // simply win.
  const std::vector<std::string> cases[] = {
      {"--unknown"},
      {"-x"},
      {"one.log", "two.log"},
      {"--graphics", "sixel", "stat.log"},
      {"--png", "out.png"},
      {"--png"},
      {"--csv", "out.csv"},
      {"--terminal"},
      {"--png", "a.png", "--csv", "b.csv", "stat.log"},
      {"--png", "a.png", "--terminal", "stat.log"},
      {"--fit", "--csv", "-", "stat.log"},
      {"--graphics", "sixel", "--png", "a.png", "stat.log"},
      {"--terminal", "--graphics", "ascii", "stat.log"},
      {"--png", "a.png", "one.log", "two.log"},
      {"--png", "a.png", "--png", "b.png", "stat.log"},
  };
  for (const auto& arguments : cases) {
    const auto parsed = parseTavostatArguments(arguments);
    const auto* reason = std::get_if<std::string>(&parsed);
    ASSERT_NE(reason, nullptr) << named(arguments);
    EXPECT_FALSE(reason->empty()) << named(arguments);
    // A reason has to fit on one line.
    EXPECT_EQ(reason->find('\n'), std::string::npos) << named(arguments);
  }
}

TEST(TavostatOptions, HelpListsEveryFormAndOption) {
  const std::string help = tavostatHelp();
  for (const char* text : {"tavostat [--fit] [LOG]", "tavostat [--fit] --png OUT.png LOG",
                           "tavostat --terminal [--fit] [--graphics MODE] LOG",
                           "tavostat --csv OUT.csv LOG", "--fit", "--graphics MODE", "--help",
                           "--version", "symbols, sixel, kitty or iterm2", "Exit status"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  // rfind with position 0 can match only at the start, so the help must begin with the usage text.
  EXPECT_EQ(help.rfind(tavostatUsage(), 0), 0u);
}

}  // namespace
}  // namespace tavo
