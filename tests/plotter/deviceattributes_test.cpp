// The terminal's answer to the device attributes query, taken out of the typed keys.

#include "plotter/deviceattributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tmuxpane.h"

namespace tavo {
namespace {

// Each case feeds its reads in turn to a fresh AnswerSeparator. keysOf gives back what is known to
// be keys and holds back a beginning that may still become an answer: "\x1b[?6" waits, and the "x"
// after it sets both free as keys.
TEST(DeviceAttributes, TheAnswerIsTakenOutOfTheKeysWhereverItComes) {
  const struct {
    const char* name;
    std::vector<std::string> reads;
    bool released;  // nothing more came after the reads
    std::string keys;
    bool answered;
    bool sixel;
  } cases[] = {
      {"xterm as a VT340", {"\x1b[?63;1;2;4;6;9;15;16;22;28c"}, false, "", true, true},
      {"xterm as a VT420", {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}, false, "", true, false},
      {"the Linux console", {"\x1b[?6c"}, false, "", true, false},
      {"4 alone", {"\x1b[?4c"}, false, "", true, true},
      {"14 and 44 are not 4", {"\x1b[?14;44c"}, false, "", true, false},
      {"keys around it", {"a\x1b[?62;4cb"}, false, "ab", true, true},
      {"in two reads", {"\x1b[?6", "2;4c"}, false, "", true, true},
      {"F1 then the answer", {"\x1bOP\x1b[?1;2c"}, false, "\x1bOP", true, false},
      {"an arrow key", {"\x1b[A"}, false, "\x1b[A", false, false},
      {"a lone Esc", {"\x1b"}, true, "\x1b", false, false},
      {"not an answer after all", {"\x1b[?6", "x"}, false, "\x1b[?6x", false, false},
      {"a second answer is a key", {"\x1b[?4c", "\x1b[?4c"}, false, "\x1b[?4c", true, true},
  };
  for (const auto& c : cases) {
    AnswerSeparator separator;
    std::string keys;
    for (const std::string& read : c.reads) keys += separator.keysOf(read);
    // A lone Esc could be the start of an answer, so it comes out only when release ends the
    // waiting.
    if (c.released) keys += separator.release();
    // By now every byte must have gone to the keys or the answer.
    EXPECT_FALSE(separator.holding()) << c.name;
    EXPECT_EQ(keys, c.keys) << c.name << ": " << testing::shellQuoted(keys);
    // Must stop the test on a mismatch, as the answer is dereferenced below.
    ASSERT_EQ(separator.answer().has_value(), c.answered) << c.name;
    if (c.answered) {
      // The parameters count as whole numbers: "62;4" contains 4, "14;44" does not.
      EXPECT_EQ(saysSixel(*separator.answer()), c.sixel) << c.name;
    }
  }
}

}  // namespace
}  // namespace tavo
