/*
 * Checks the two steps from program arguments to an option: commandTail joins them into one
 * string, and tailOption compares that whole string.
 */
#include "mapeditor/commandtail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

struct TailCase {
  std::vector<std::string_view> arguments;
  TailOption option = TailOption::none;
};

TEST(CommandTail, SelectsAnOptionOnlyWhenTheWholeTailMatches) {
  // Case and leading blanks do not matter, but a trailing blank does. "L" and "CD" become "L CD",
  // which matches nothing.
  const std::vector<TailCase> cases = {
      {{}, TailOption::none},       {{"LCD"}, TailOption::lcd},
      {{"lcd"}, TailOption::lcd},   {{"  lCd"}, TailOption::lcd},
      {{"LCD "}, TailOption::none}, {{"LCD", "/?"}, TailOption::none},
      {{"LCDX"}, TailOption::none}, {{"L", "CD"}, TailOption::none},
      {{"/?"}, TailOption::help},   {{"--help"}, TailOption::help},
      {{"/? "}, TailOption::none},  {{"-lcd"}, TailOption::none},
  };
  for (const TailCase& c : cases) {
    const std::string tail = commandTail(c.arguments);
    EXPECT_EQ(tailOption(tail), c.option) << "tail \"" << tail << "\"";
  }
}

TEST(CommandTail, JoinsTheArgumentsWithSingleBlanks) {
  // The empty last argument still gets its separator, hence the blank at the end.
  const std::vector<std::string_view> arguments = {"LCD", "/?", ""};
  EXPECT_EQ(commandTail(arguments), "LCD /? ");
}

}  // namespace
}  // namespace tavo
