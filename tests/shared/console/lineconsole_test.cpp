#include "shared/console/lineconsole.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "shared/failures.h"

namespace tavo {
namespace {

TEST(LineConsole, WritesCodePage865AsUtf8InAUtf8Locale) {
  std::setlocale(LC_ALL, "C.UTF-8");
  std::istringstream in;
  std::ostringstream out;
  LineConsole console(in, out);
  console.write("p\x86 \x9B \x01");
  console.lineEnd();
  EXPECT_EQ(out.str(), "p\xC3\xA5 \xC3\xB8 \xE2\x98\xBA\n");
}

TEST(LineConsole, ShowsStandInsWhereTheLocaleHasNoUtf8) {
  // The console takes the user's locale when the program chose none: the user's is plain C here.
  ::setenv("LC_ALL", "C", 1);
  std::setlocale(LC_ALL, "C");
  std::istringstream in;
  std::ostringstream out;
  LineConsole console(in, out);
  console.write("p\x86 ny fil");
  EXPECT_EQ(out.str(), "p? ny fil");
  ::unsetenv("LC_ALL");
  std::setlocale(LC_ALL, "C.UTF-8");
}

TEST(LineConsole, ReadsLinesUntilTheEndOfInputWhichIsAFailure) {
  std::setlocale(LC_ALL, "C.UTF-8");
  std::istringstream in("first\r\n\nsecond\r\n p\xC3\xA5 \nlast without end");
  std::ostringstream out;
  LineConsole console(in, out);
  std::vector<std::string> lines;
  int code = 0;
  try {
    for (;;) lines.push_back(console.readLine());
  } catch (const Failure& failure) {
    code = failure.code();
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{"first", "", "second", " p\xC3\xA5 ", "last without end"}));
  EXPECT_EQ(code, failure::inputPastEnd);
}

// An input without line ends is cut into lines of the read limit, never held whole.
TEST(LineConsole, EndsALineAfterTheReadLimit) {
  std::setlocale(LC_ALL, "C.UTF-8");
  const std::size_t limit = LineConsole::lineReadLimit;
  std::istringstream in(std::string(limit + 5, 'a') + "\nb\n");
  std::ostringstream out;
  LineConsole console(in, out);
  EXPECT_EQ(console.readLine(), std::string(limit, 'a'));
  EXPECT_EQ(console.readLine(), "aaaaa");
  EXPECT_EQ(console.readLine(), "b");
}

// A prompt written to a terminal must be out before the program waits for the answer.
TEST(LineConsole, FlushesThePromptBeforeReading) {
  std::setlocale(LC_ALL, "C.UTF-8");
  std::istringstream in("x\n");
  struct CountingBuffer : std::stringbuf {
    int syncs = 0;
    int sync() override {
      ++syncs;
      return std::stringbuf::sync();
    }
  } counting;
  std::ostream out(&counting);
  LineConsole console(in, out);
  console.write("? ");
  EXPECT_EQ(console.readLine(), "x");
  EXPECT_GE(counting.syncs, 1);
  EXPECT_EQ(counting.str(), "? ");
}

}  // namespace
}  // namespace tavo
