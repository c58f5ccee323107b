// The terminal's answer to the device attributes query, taken out of the typed keys.

#include "plotter/deviceattributes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/tmuxpane.h"

namespace tavo {
namespace {

// Feeds the reads one by one, as a terminal would deliver them, and joins what comes back as keys.
// What is neither part of the answer nor held back must come out unchanged and in order.
TEST(DeviceAttributes, TheAnswerIsTakenOutOfTheKeysWhereverItComes) {
  const struct {
    const char* name;
    std::vector<std::string> reads;
    bool released;  // nothing more came after the reads
    std::string keys;
    bool answered;
    // Whether 4 is among the answer's numbers. It has to be compared as a whole number: 14 and 44
    // contain the digit but do not count.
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
    // A lone Esc could be the start of an answer, so it is held back until release() says that no
    // more is coming. In the other cases the next bytes settle it.
    if (c.released) keys += separator.release();
    EXPECT_FALSE(separator.holding()) << c.name;
    EXPECT_EQ(keys, c.keys) << c.name << ": " << testing::shellQuoted(keys);
    // An ASSERT, because the answer is dereferenced below and must exist there.
    ASSERT_EQ(separator.answer().has_value(), c.answered) << c.name;
    if (c.answered) {
      EXPECT_EQ(saysSixel(*separator.answer()), c.sixel) << c.name;
    }
  }
}

// XTSMGRAPHICS's answer comes before the device attributes' and is taken out of the keys too;
// only the device attributes' answer ends the separating.
TEST(DeviceAttributes, TheSixelSizeAnswerIsTakenOutBeforeTheDeviceAttributes) {
  const std::string vt340 = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
  const struct {
    const char* name;
    std::vector<std::string> reads;
    std::string keys;
    // The width and height in pixels, or nothing when the answer gives no usable size. 1000 x 910
    // on a screen of 200 x 70 characters is 5 x 13 pixels for each. In the answer, 2 names the
    // item and the next number is the status: "2;0;1000;910" is a size, "2;3" is a refusal, and
    // item 1 is not about the picture's size.
    std::optional<PictureLimit> limit;
  } cases[] = {
      {"xterm as a VT340, 200 x 70", {"\x1b[?2;0;1000;910S" + vt340}, "", PictureLimit{1000, 910}},
      {"in pieces", {"\x1b[?2;0;10", "00;910S\x1b[?6", "3;4c"}, "", PictureLimit{1000, 910}},
      {"keys between", {"a\x1b[?2;0;480;312Sb" + vt340 + "c"}, "abc", PictureLimit{480, 312}},
      {"cannot say", {"\x1b[?2;3S\x1b[?64;1;2;6c"}, "", std::nullopt},
      {"a size of nothing", {"\x1b[?2;0;0;0S" + vt340}, "", std::nullopt},
      {"another item", {"\x1b[?1;0;256S" + vt340}, "", std::nullopt},
      {"no such answer", {vt340}, "", std::nullopt},
      {"after the device attributes, a key",
       {vt340 + "\x1b[?2;0;480;312S"},
       "\x1b[?2;0;480;312S",
       std::nullopt},
  };
  for (const auto& c : cases) {
    AnswerSeparator separator;
    std::string keys;
    for (const std::string& read : c.reads) keys += separator.keysOf(read);
    // No release() is needed here: each case contains the device attributes' answer, and after it
    // nothing may be held back any more.
    EXPECT_FALSE(separator.holding()) << c.name;
    EXPECT_EQ(keys, c.keys) << c.name << ": " << testing::shellQuoted(keys);
    EXPECT_TRUE(separator.answer().has_value()) << c.name;
    // The separator keeps the raw answer; only sixelLimitOf decides whether it holds a size. So an
    // answer of 0 x 0 is taken out of the keys and still gives no limit.
    const std::optional<PictureLimit> limit =
        separator.graphicsAnswer() ? sixelLimitOf(*separator.graphicsAnswer()) : std::nullopt;
    EXPECT_EQ(limit, c.limit) << c.name;
  }
}

}  // namespace
}  // namespace tavo
