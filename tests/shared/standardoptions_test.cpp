/*
 * Feeds argument lists to readStandardOptions and checks the two flags together with the arguments
 * left over.
 */
#include "shared/standardoptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

TEST(StandardOptions, TheTwoFlagsAreTakenOutAndTheTailKeptInOrder) {
  struct Case {
    std::vector<std::string> arguments;
    bool help;
    bool version;
    std::vector<std::string> rest;
  };
  // A flag counts as a whole word, so "--help=x" stays in the rest. From "--" on nothing is taken,
  // and the "--" itself is kept.
  const Case cases[] = {
      {{}, false, false, {}},
      {{"--help"}, true, false, {}},
      {{"--version"}, false, true, {}},
      {{"LCD", "--help"}, true, false, {"LCD"}},
      {{"/?", "--version"}, false, true, {"/?"}},
      {{"LCD", "-q", "x"}, false, false, {"LCD", "-q", "x"}},
      {{"--help=x"}, false, false, {"--help=x"}},
      {{"--", "--help"}, false, false, {"--", "--help"}},
  };
  for (const Case& testCase : cases) {
    std::string name;
    // The brackets show in a failure message where each argument starts and ends.
    for (const std::string& argument : testCase.arguments) name += "[" + argument + "]";
    const StandardOptions options = readStandardOptions(testCase.arguments);
    EXPECT_EQ(options.help, testCase.help) << name;
    EXPECT_EQ(options.version, testCase.version) << name;
    EXPECT_EQ(options.rest, testCase.rest) << name;
  }
}

}  // namespace
}  // namespace tavo
