#pragma once
// A key as the PC keyboard delivers it: one character (code 1 to 255), or an extended key, a
// zero byte followed by the key's scan code.

#include <cstdint>

namespace tavo {

struct Key {
  std::uint8_t character = 0;  // 0 for an extended key
  std::uint8_t scanCode = 0;   // for extended keys only
  bool operator==(const Key&) const = default;

  bool extended() const { return character == 0; }
  static constexpr Key of(std::uint8_t c) { return Key{c, 0}; }
  static constexpr Key extendedKey(std::uint8_t scan) { return Key{0, scan}; }
};

namespace keys {
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t tab = 9;
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t escape = 27;
inline constexpr Key up = Key::extendedKey(72);
inline constexpr Key down = Key::extendedKey(80);
inline constexpr Key left = Key::extendedKey(75);
inline constexpr Key right = Key::extendedKey(77);
inline constexpr Key home = Key::extendedKey(71);
inline constexpr Key end = Key::extendedKey(79);
inline constexpr Key pageUp = Key::extendedKey(73);
inline constexpr Key pageDown = Key::extendedKey(81);
inline constexpr Key insert = Key::extendedKey(82);
inline constexpr Key del = Key::extendedKey(83);
inline constexpr Key f1 = Key::extendedKey(59);
inline constexpr Key f2 = Key::extendedKey(60);
}  // namespace keys

}  // namespace tavo
