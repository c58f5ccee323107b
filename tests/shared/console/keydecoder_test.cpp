/*
 * Batches of terminal input, built by hand from characters and curses key codes, are turned into
 * PC-style keys and compared with the expected list. The helpers bytes and code make the two kinds
 * of input, and operator+ joins them into one batch, as when an ESC character precedes a key code.
 * A batch is decoded as a whole, so what follows an ESC decides whether it is the Esc key, Alt
 * with a key, or the start of a sequence. For batches that were cut short, decodableNow tells how
 * many inputs may be decoded before the rest arrives.
 */
#include "shared/console/keydecoder.h"

#include <gtest/gtest.h>

// Both defines must come before curses.h. Without the first, curses defines macros for common
// names such as move, clear and erase, which would clash with the standard library and other code;
// the second turns on the wide-character interface.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

constexpr Key esc = Key::of(keys::escape);

std::vector<TerminalInput> bytes(std::u32string_view text) {
  std::vector<TerminalInput> batch;
  for (const char32_t c : text) batch.push_back(TerminalInput::character(c));
  return batch;
}

// Key codes are marked as such, which keeps a code such as KEY_UP apart from a character with the
// same number.
std::vector<TerminalInput> code(int keyCode) {
  return {TerminalInput::keyCode(std::uint32_t(keyCode))};
}

std::vector<TerminalInput> operator+(std::vector<TerminalInput> first,
                                     const std::vector<TerminalInput>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct DecodeCase {
  const char* name;
  std::vector<TerminalInput> batch;
  std::vector<Key> keys;
};

TEST(KeyDecoder, DecodesOneBatchOfInput) {
  // Alt+1 and Alt+0 are written as two literals because a hex escape takes in every hex digit
  // after it, so "\x1B1" would be one character. In the CSI cases the number after the semicolon
  // is xterm's modifier: 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl. ESC [ 1 ; 5 A is thus
  // Ctrl+Up, key 141. Function key codes go in blocks of twelve: F26 is 24 + 2, Ctrl+F2, and F58
  // is 48 + 10, Alt+F10.
  const DecodeCase cases[] = {
      {"letters", bytes(U"ab"), {Key::of('a'), Key::of('b')}},
      {"code page letter", bytes(U"\u00F8"), {Key::of(0x9B)}},
      {"no byte in code page 865", bytes(U"\u20AC"), {}},
      {"CR and LF are Enter", bytes(U"\r\n"), {Key::of(keys::enter), Key::of(keys::enter)}},
      {"DEL and BS are Backspace", bytes(U"\x7F\x08"), {Key::of(8), Key::of(8)}},
      {"Tab", bytes(U"\t"), {Key::of(keys::tab)}},
      {"lone Esc", bytes(U"\x1B"), {esc}},
      {"Esc after a letter", bytes(U"a\x1B"), {Key::of('a'), esc}},
      {"Alt+x", bytes(U"\x1Bx"), {Key::extendedKey(45)}},
      {"Alt+S", bytes(U"\x1BS"), {Key::extendedKey(31)}},
      {"Alt+1",
       bytes(U"\x1B"
             U"1"),
       {Key::extendedKey(120)}},
      {"Alt+0",
       bytes(U"\x1B"
             U"0"),
       {Key::extendedKey(129)}},
      {"Alt+Enter", bytes(U"\x1B\r"), {Key::extendedKey(28)}},
      {"Alt+Esc", bytes(U"\x1B\x1B"), {Key::extendedKey(1)}},
      {"Alt with a code page letter", bytes(U"\x1B\u00E5"), {Key::extendedKey(0)}},
      {"Alt+Up as Esc and a key code", bytes(U"\x1B") + code(KEY_UP), {Key::extendedKey(152)}},
      {"Alt+F1 is no F1", bytes(U"\x1B") + code(KEY_F(1)), {Key::extendedKey(104)}},
      {"Alt+[ alone", bytes(U"\x1B["), {Key::extendedKey(26)}},
      {"Alt+O alone", bytes(U"\x1BO"), {Key::extendedKey(24)}},
      {"arrow codes",
       code(KEY_UP) + code(KEY_DOWN) + code(KEY_LEFT) + code(KEY_RIGHT),
       {keys::up, keys::down, keys::left, keys::right}},
      {"F1 and F12 codes", code(KEY_F(1)) + code(KEY_F(12)), {keys::f1, Key::extendedKey(134)}},
      {"Shift+F1 as F13", code(KEY_F(13)), {Key::extendedKey(84)}},
      {"Ctrl+F2 as F26", code(KEY_F(26)), {Key::extendedKey(95)}},
      {"Alt+F10 as F58", code(KEY_F(58)), {Key::extendedKey(113)}},
      {"Shift+arrows are the arrows",
       code(KEY_SR) + code(KEY_SF) + code(KEY_SLEFT) + code(KEY_SRIGHT),
       {keys::up, keys::down, keys::left, keys::right}},
      {"Shift+Tab", code(KEY_BTAB), {Key::extendedKey(15)}},
      {"keypad centre", code(KEY_B2), {Key::extendedKey(76)}},
      {"a resize is no key", code(KEY_RESIZE), {}},
      {"an unknown code is no key", code(KEY_MAX + 500), {}},
      {"F1 as ESC O P", bytes(U"\x1BOP"), {keys::f1}},
      {"F1 as ESC [ 11 ~", bytes(U"\x1B[11~"), {keys::f1}},
      {"F1 on the Linux console", bytes(U"\x1B[[A"), {keys::f1}},
      {"F5 on the Linux console", bytes(U"\x1B[[E"), {Key::extendedKey(63)}},
      {"Ctrl+Up as CSI", bytes(U"\x1B[1;5A"), {Key::extendedKey(141)}},
      {"Ctrl+Left as CSI", bytes(U"\x1B[1;5D"), {Key::extendedKey(115)}},
      {"Shift+Right as CSI", bytes(U"\x1B[1;2C"), {keys::right}},
      {"Alt+Down as CSI", bytes(U"\x1B[1;3B"), {Key::extendedKey(160)}},
      {"Ctrl+Delete as CSI", bytes(U"\x1B[3;5~"), {Key::extendedKey(147)}},
      {"Shift+F1 as CSI", bytes(U"\x1B[1;2P"), {Key::extendedKey(84)}},
      {"Ctrl+F5 as CSI", bytes(U"\x1B[15;5~"), {Key::extendedKey(98)}},
      {"Page Down as CSI", bytes(U"\x1B[6~"), {keys::pageDown}},
      {"keypad digit in application mode", bytes(U"\x1BOq"), {Key::of('1')}},
      {"keypad Enter in application mode", bytes(U"\x1BOM"), {Key::of(keys::enter)}},
      {"an unknown sequence is dropped whole", bytes(U"\x1B[99~x"), {Key::of('x')}},
      {"a mouse report is dropped whole", bytes(U"\x1B[<0;10;5Mq"), {Key::of('q')}},
      {"a sequence cut off is dropped", bytes(U"\x1B[1;5"), {}},
      {"a broken sequence keeps what follows", bytes(U"\x1B[1\x1B"), {esc}},
  };
  const KeyDecoder decoder;
  // One const decoder serves all cases, so a sequence left unfinished in one case can't leak into
  // the next.
  for (const DecodeCase& c : cases) EXPECT_EQ(decoder.decode(c.batch), c.keys) << c.name;
}

// A batch cut short keeps an ESC near its end, with what follows it, for the next batch.
TEST(KeyDecoder, ACutBatchKeepsAKeyThatMayGoOn) {
  const std::u32string letters(20, U'a');
  const struct {
    const char* name;
    std::vector<TerminalInput> batch;
    // The number of inputs from the front that may be decoded now; the caller holds back the rest.
    // With 20 letters, an ESC and "[1;5", 20 of the 25 inputs are ready. With two ESCs, at 20 and
    // 26, the earlier one sets the limit. An ESC at index 3 with 16 letters after it no longer
    // holds anything back, so all 20 are ready.
    std::size_t decodable;
  } cases[] = {
      {"letters only", bytes(letters), 20},
      {"key codes only", bytes(letters) + code(KEY_UP), 21},
      {"ESC at the end", bytes(letters + U"\x1B"), 20},
      {"a sequence begun", bytes(letters + U"\x1B[1;5"), 20},
      {"the first of two ESCs", bytes(letters + U"\x1B" + letters.substr(0, 5) + U"\x1B"), 20},
      {"ESC too far back to begin a key",
       bytes(letters.substr(0, 3) + U"\x1B" + letters.substr(0, 16)), 20},
  };
  for (const auto& c : cases) EXPECT_EQ(decodableNow(c.batch), c.decodable) << c.name;
}

TEST(KeyDecoder, KnowsTheCodesTheTerminalAssignsAtRunTime) {
  KeyDecoder decoder;
  // Curses gives codes above KEY_MAX to keys it learns of from the terminal description, so their
  // numbers can't be compiled in. Until such a code is added, it decodes to no key at all.
  const int ctrlUpCode = KEY_MAX + 7;
  EXPECT_EQ(decoder.decode(code(ctrlUpCode)), std::vector<Key>{});
  decoder.addKeyCode(ctrlUpCode, Key::extendedKey(141));
  EXPECT_EQ(decoder.decode(code(ctrlUpCode)), std::vector<Key>{Key::extendedKey(141)});
}

TEST(KeyDecoder, NamesTheModifiedCursorKeysAsXtermNumbersThem) {
  struct Named {
    const char* capability;
    Key key;
  };
  // The digit at the end is the same xterm modifier number as in the CSI sequences. 2 is Shift,
  // which leaves the arrow as it is; 7 is 1 + 2 + 4, Alt and Ctrl together, and there Ctrl
  // decides: 119 is the PC's code for Ctrl+Home.
  const Named cases[] = {{"kUP5", Key::extendedKey(141)},  {"kLFT5", Key::extendedKey(115)},
                         {"kRIT2", keys::right},           {"kDN3", Key::extendedKey(160)},
                         {"kHOM7", Key::extendedKey(119)}, {"kDC5", Key::extendedKey(147)}};
  const std::vector<NamedKey> named = modifiedKeyCapabilities();
  for (const Named& c : cases) {
    const auto found = std::find_if(named.begin(), named.end(), [&](const NamedKey& n) {
      return n.capability == c.capability;
    });
    // This must stop the test, since the next line reads through the iterator, which is invalid at
    // the end of the list.
    ASSERT_NE(found, named.end()) << c.capability;
    EXPECT_EQ(found->key, c.key) << c.capability;
  }
}

}  // namespace
}  // namespace tavo
