#pragma once
// From what ncurses delivers to our keys, as pure functions over values: the codes that keypad()
// reports, the characters, and the bytes that follow a lone ESC (Alt with a key, sequences the
// terminal description does not know). The terminal feeds it; tests feed it tables.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "shared/console/keys.h"

namespace tavo {

// One result of ncurses' wget_wch: a character (OK) or a key code (KEY_CODE_YES).
struct TerminalInput {
  enum class Kind : std::uint8_t { character, keyCode };
  Kind kind = Kind::character;
  std::uint32_t value = 0;
  bool operator==(const TerminalInput&) const = default;

  static constexpr TerminalInput character(std::uint32_t c) { return {Kind::character, c}; }
  static constexpr TerminalInput keyCode(std::uint32_t code) { return {Kind::keyCode, code}; }
};

// Sequences some terminals send without their description naming them (xterm, the Linux
// console, rxvt, tmux and screen differ): the terminal defines each one it lacks, so that F1
// never arrives as Esc and letters.
struct KeySequence {
  const char* bytes = "";
  int cursesCode = 0;
};
std::span<const KeySequence> extraKeySequences();

// Extended capabilities of the terminal description for cursor keys with Shift, Alt or Ctrl
// ("kUP5" is Ctrl+Up): ncurses gives each a key code of its own at run time.
struct NamedKey {
  std::string capability;
  Key key;
};
std::vector<NamedKey> modifiedKeyCapabilities();

class KeyDecoder {
 public:
  // A key code the terminal description assigned at run time.
  void addKeyCode(int code, Key key) { runTimeCodes_.emplace_back(code, key); }

  // The keys of one batch of input, everything that arrived together: the first read waits,
  // the others take only what is there already. An ESC followed in the same batch by a key is
  // that key with Alt; an ESC at the end of a batch is the Esc key. Input that is no key (a
  // resize, a key without a code of ours) gives nothing.
  std::vector<Key> decode(std::span<const TerminalInput> batch) const;

  std::optional<Key> keyOfCode(int code) const;

 private:
  std::vector<std::pair<int, Key>> runTimeCodes_;
};

// How much of a batch that was cut short, with more input to come, can be decoded now: all of it
// but an ESC among its last `longestKeySequence` inputs and what follows that ESC, which may be
// a key whose sequence the coming input completes. For batches longer than that.
inline constexpr std::size_t longestKeySequence = 16;
std::size_t decodableNow(std::span<const TerminalInput> batch);

// The key a character gives (Enter for CR and LF, Backspace for DEL and BS), if code page 865
// has the character.
std::optional<Key> keyOfCharacter(char32_t character);

// The key with Alt held: Alt with a letter, a digit, a function or cursor key is the PC's
// extended key for it; with any other key an extended key that no program uses.
Key withAlt(Key key);

}  // namespace tavo
