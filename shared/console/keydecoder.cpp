#include "shared/console/keydecoder.h"

// Only the key codes are taken from ncurses here, no function of it: the file stays pure.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "shared/codepage.h"

namespace tavo {

namespace {

// A key with Shift, Ctrl or Alt held, as the PC's scan codes give it. Shift leaves the cursor
// keys as they are (a PC reports Shift+Up as Up), but makes function keys keys of their own.
struct ModifiedCodes {
  std::uint8_t plain = 0;
  std::uint8_t shift = 0;
  std::uint8_t ctrl = 0;
  std::uint8_t alt = 0;
};

constexpr std::uint8_t noKeyOfUs = 0;  // an extended key that no program uses

constexpr std::array<ModifiedCodes, 23> modifiedCodes = {{
    {72, 72, 141, 152},   {80, 80, 145, 160}, {75, 75, 115, 155},
    {77, 77, 116, 157},  // arrows
    {71, 71, 119, 151},   {79, 79, 117, 159}, {73, 73, 132, 153},
    {81, 81, 118, 161},                                                  // Home End PgUp PgDn
    {82, 82, 146, 162},   {83, 83, 147, 163}, {76, 76, 143, noKeyOfUs},  // Ins Del centre
    {59, 84, 94, 104},    {60, 85, 95, 105},  {61, 86, 96, 106},
    {62, 87, 97, 107},  // F1 to F4
    {63, 88, 98, 108},    {64, 89, 99, 109},  {65, 90, 100, 110},
    {66, 91, 101, 111},  // F5 to F8
    {67, 92, 102, 112},   {68, 93, 103, 113}, {133, 135, 137, 139},
    {134, 136, 138, 140},  // F9 to F12
}};

constexpr int shiftBit = 1;
constexpr int altBit = 2;
constexpr int ctrlBit = 4;

// `modifiers` as xterm counts them: its parameter minus one (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Key modified(Key plain, int modifiers) {
  const auto* codes = std::find_if(
      modifiedCodes.begin(), modifiedCodes.end(),
      [&](const ModifiedCodes& c) { return plain.extended() && c.plain == plain.scanCode; });
  if (codes == modifiedCodes.end()) return modifiers & (altBit | 8) ? withAlt(plain) : plain;
  if (modifiers & ctrlBit) return Key::extendedKey(codes->ctrl);
  if (modifiers & (altBit | 8)) return Key::extendedKey(codes->alt);
  if (modifiers & shiftBit) return Key::extendedKey(codes->shift);
  return plain;
}

struct CodeKey {
  int code = 0;
  Key key;
};

const std::array<CodeKey, 28> plainCodes = {{
    {KEY_UP, keys::up},
    {KEY_DOWN, keys::down},
    {KEY_LEFT, keys::left},
    {KEY_RIGHT, keys::right},
    {KEY_HOME, keys::home},
    {KEY_END, keys::end},
    {KEY_PPAGE, keys::pageUp},
    {KEY_NPAGE, keys::pageDown},
    {KEY_IC, keys::insert},
    {KEY_DC, keys::del},
    {KEY_B2, Key::extendedKey(76)},
    {KEY_SR, keys::up},
    {KEY_SF, keys::down},
    {KEY_SLEFT, keys::left},
    {KEY_SRIGHT, keys::right},
    {KEY_SHOME, keys::home},
    {KEY_SEND, keys::end},
    {KEY_SPREVIOUS, keys::pageUp},
    {KEY_SNEXT, keys::pageDown},
    {KEY_SIC, keys::insert},
    {KEY_SDC, keys::del},
    {KEY_BTAB, Key::extendedKey(15)},  // Shift+Tab
    {KEY_BACKSPACE, Key::of(keys::backspace)},
    {KEY_ENTER, Key::of(keys::enter)},
    {KEY_A1, keys::home},
    {KEY_A3, keys::pageUp},
    {KEY_C1, keys::end},
    {KEY_C3, keys::pageDown},
}};

// ncurses numbers the function keys with modifiers on, twelve at a time, as xterm's
// description does: F13 is Shift+F1, F25 Ctrl+F1, F37 Ctrl+Shift+F1, F49 Alt+F1.
std::optional<Key> functionKey(int code) {
  const int number = code - KEY_F0;
  if (number < 1 || number > 63) return std::nullopt;
  const Key plain = Key::extendedKey(modifiedCodes[11 + std::size_t((number - 1) % 12)].plain);
  constexpr std::array<int, 6> modifiersOfGroup = {
      0, shiftBit, ctrlBit, ctrlBit | shiftBit, altBit, altBit | shiftBit};
  return modified(plain, modifiersOfGroup[std::size_t((number - 1) / 12)]);
}

// The keys of the CSI sequences "ESC [ n ~".
std::optional<Key> tildeKey(int number) {
  switch (number) {
    case 1:
    case 7: return keys::home;
    case 2: return keys::insert;
    case 3: return keys::del;
    case 4:
    case 8: return keys::end;
    case 5: return keys::pageUp;
    case 6: return keys::pageDown;
    default: break;
  }
  constexpr std::array<int, 12> functionNumbers = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  const auto* found = std::find(functionNumbers.begin(), functionNumbers.end(), number);
  if (found == functionNumbers.end()) return std::nullopt;
  return Key::extendedKey(modifiedCodes[11 + std::size_t(found - functionNumbers.begin())].plain);
}

// The key of a final byte shared by CSI and SS3 sequences (cursor keys, F1 to F4 as "O P").
std::optional<Key> finalKey(char32_t final) {
  switch (final) {
    case U'A': return keys::up;
    case U'B': return keys::down;
    case U'C': return keys::right;
    case U'D': return keys::left;
    case U'H': return keys::home;
    case U'F': return keys::end;
    case U'E':
    case U'G': return Key::extendedKey(76);
    case U'P': return keys::f1;
    case U'Q': return keys::f2;
    case U'R': return Key::extendedKey(61);
    case U'S': return Key::extendedKey(62);
    default: return std::nullopt;
  }
}

struct Decoded {
  std::size_t length = 0;  // inputs used, the introducer's two included
  std::optional<Key> key;
};

bool isCharacter(const TerminalInput& input) {
  return input.kind == TerminalInput::Kind::character;
}

// "ESC [ params final": parameters and intermediates up to the final byte. A sequence cut off
// by the end of the batch is dropped whole, so that its bytes never arrive as letters.
// One reading of the sequence grammar from its first byte to its final one: split up, its
// cases would be harder to check against the sequences terminals send.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
Decoded controlSequence(std::span<const TerminalInput> rest) {
  // The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
  if (!rest.empty() && isCharacter(rest[0]) && rest[0].value == U'[') {
    if (rest.size() < 2) return {3, std::nullopt};
    const char32_t final = rest[1].value;
    if (final >= U'A' && final <= U'E')
      return {4, Key::extendedKey(std::uint8_t(59 + (final - U'A')))};
    return {4, std::nullopt};
  }
  std::vector<int> parameters{0};
  for (std::size_t k = 0; k < rest.size(); ++k) {
    const char32_t c = isCharacter(rest[k]) ? rest[k].value : 0;
    if (c >= U'0' && c <= U'9') {
      parameters.back() = std::min(parameters.back() * 10 + int(c - U'0'), 1000);
    } else if (c == U';') {
      parameters.push_back(0);
    } else if (c >= 0x40 && c <= 0x7E) {
      const int modifiers = parameters.size() > 1 && parameters[1] > 0 ? parameters[1] - 1 : 0;
      const std::optional<Key> plain = c == U'~' ? tildeKey(parameters[0]) : finalKey(c);
      return {k + 3, plain ? std::optional(modified(*plain, modifiers)) : std::nullopt};
    } else if (c < 0x20 || c > 0x3F) {
      return {k + 2, std::nullopt};  // not a sequence after all: what follows is read anew
    }
  }
  return {rest.size() + 2, std::nullopt};
}

// The keypad in application mode: "ESC O p" to "ESC O y" are its digits.
std::optional<Key> keypadKey(char32_t final) {
  constexpr std::u32string_view finals = U"jklmnopqrstuvwxyM";
  constexpr std::string_view characters = "*+,-./0123456789\r";
  const std::size_t at = finals.find(final);
  if (at != std::u32string_view::npos) return Key::of(std::uint8_t(characters[at]));
  return finalKey(final);
}

// "ESC O final", with xterm's modifier digit before the final on some keys.
Decoded singleShift(std::span<const TerminalInput> rest) {
  std::size_t k = 0;
  int modifiers = 0;
  if (k < rest.size() && isCharacter(rest[k]) && rest[k].value >= U'2' && rest[k].value <= U'9') {
    modifiers = int(rest[k].value - U'1');
    ++k;
  }
  if (k >= rest.size()) return {k + 2, std::nullopt};
  const std::optional<Key> plain = isCharacter(rest[k]) ? keypadKey(rest[k].value) : std::nullopt;
  return {k + 3, plain ? std::optional(modified(*plain, modifiers)) : std::nullopt};
}

}  // namespace

std::span<const KeySequence> extraKeySequences() {
  static const std::array<KeySequence, 29> sequences = {{
      {"\033OP", KEY_F(1)},   {"\033[11~", KEY_F(1)}, {"\033[[A", KEY_F(1)}, {"\033OQ", KEY_F(2)},
      {"\033[12~", KEY_F(2)}, {"\033[[B", KEY_F(2)},  {"\033[A", KEY_UP},    {"\033[B", KEY_DOWN},
      {"\033[C", KEY_RIGHT},  {"\033[D", KEY_LEFT},   {"\033OA", KEY_UP},    {"\033OB", KEY_DOWN},
      {"\033OC", KEY_RIGHT},  {"\033OD", KEY_LEFT},   {"\033[H", KEY_HOME},  {"\033OH", KEY_HOME},
      {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},  {"\033[F", KEY_END},   {"\033OF", KEY_END},
      {"\033[4~", KEY_END},   {"\033[8~", KEY_END},   {"\033[2~", KEY_IC},   {"\033[3~", KEY_DC},
      {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033[G", KEY_B2},    {"\033[E", KEY_B2},
      {"\033OE", KEY_B2},
  }};
  return sequences;
}

std::vector<NamedKey> modifiedKeyCapabilities() {
  struct Base {
    const char* name;
    Key key;
  };
  const Base bases[] = {{"kUP", keys::up},      {"kDN", keys::down},      {"kLFT", keys::left},
                        {"kRIT", keys::right},  {"kHOM", keys::home},     {"kEND", keys::end},
                        {"kPRV", keys::pageUp}, {"kNXT", keys::pageDown}, {"kIC", keys::insert},
                        {"kDC", keys::del}};
  std::vector<NamedKey> named;
  for (const Base& base : bases) {
    // The digit is xterm's parameter: 2 Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl, 6 Ctrl+Shift, 7
    // Ctrl+Alt.
    for (int digit = 2; digit <= 7; ++digit) {
      named.push_back({std::string(base.name) + char('0' + digit), modified(base.key, digit - 1)});
    }
  }
  return named;
}

std::optional<Key> KeyDecoder::keyOfCode(int code) const {
  for (const CodeKey& entry : plainCodes) {
    if (entry.code == code) return entry.key;
  }
  if (const std::optional<Key> key = functionKey(code)) return key;
  for (const auto& [runTimeCode, key] : runTimeCodes_) {
    if (runTimeCode == code) return key;
  }
  return std::nullopt;
}

std::size_t decodableNow(std::span<const TerminalInput> batch) {
  const std::size_t tail = std::min(batch.size(), longestKeySequence);
  for (std::size_t k = batch.size() - tail; k < batch.size(); ++k) {
    if (isCharacter(batch[k]) && batch[k].value == keys::escape) return k;
  }
  return batch.size();
}

std::optional<Key> keyOfCharacter(char32_t character) {
  switch (character) {
    case U'\r':
    case U'\n': return Key::of(keys::enter);
    case 127:
    case 8: return Key::of(keys::backspace);
    default: break;
  }
  // Characters without a byte in code page 865 cannot be typed into the programs.
  if (const auto byte = cp865OfUnicode(character); byte && *byte != 0) return Key::of(*byte);
  return std::nullopt;
}

Key withAlt(Key key) {
  if (key.extended()) {
    for (const ModifiedCodes& codes : modifiedCodes) {
      if (codes.plain == key.scanCode) return Key::extendedKey(codes.alt);
    }
    // Already a key with a modifier, which no program uses.
    return key;
  }
  // The PC's scan codes of the letter rows, with Alt.
  constexpr std::string_view rows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  constexpr std::uint8_t firstCodes[] = {16, 30, 43};
  const char c = char(key.character >= 'A' && key.character <= 'Z' ? key.character - 'A' + 'a'
                                                                   : key.character);
  for (std::size_t row = 0; row < 3; ++row) {
    const std::size_t at = rows[row].find(c);
    if (at != std::string_view::npos && c != 0)
      return Key::extendedKey(std::uint8_t(firstCodes[row] + at));
  }
  if (c >= '1' && c <= '9') return Key::extendedKey(std::uint8_t(120 + (c - '1')));
  switch (key.character) {
    case '0': return Key::extendedKey(129);
    case '-': return Key::extendedKey(130);
    case '=': return Key::extendedKey(131);
    case keys::escape: return Key::extendedKey(1);
    case keys::backspace: return Key::extendedKey(14);
    case keys::tab: return Key::extendedKey(165);
    case keys::enter: return Key::extendedKey(28);
    default: return Key::extendedKey(noKeyOfUs);
  }
}

std::vector<Key> KeyDecoder::decode(std::span<const TerminalInput> batch) const {
  std::vector<Key> decoded;
  const auto keyOf = [&](const TerminalInput& input) {
    return isCharacter(input) ? keyOfCharacter(input.value) : keyOfCode(int(input.value));
  };
  for (std::size_t k = 0; k < batch.size();) {
    const TerminalInput& input = batch[k];
    const bool escape = isCharacter(input) && input.value == keys::escape;
    if (!escape || k + 1 == batch.size()) {
      if (const std::optional<Key> key = keyOf(input)) decoded.push_back(*key);
      ++k;
      continue;
    }
    const TerminalInput& next = batch[k + 1];
    const bool introducer = isCharacter(next) && (next.value == U'[' || next.value == U'O');
    if (introducer && k + 2 < batch.size()) {
      const std::span<const TerminalInput> rest = batch.subspan(k + 2);
      const Decoded sequence = next.value == U'[' ? controlSequence(rest) : singleShift(rest);
      if (sequence.key) decoded.push_back(*sequence.key);
      k += sequence.length;
      continue;
    }
    // Esc with another key at once: that key with Alt held.
    if (const std::optional<Key> key = keyOf(next)) decoded.push_back(withAlt(*key));
    k += 2;
  }
  return decoded;
}

}  // namespace tavo
