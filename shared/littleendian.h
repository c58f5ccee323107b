#pragma once
// Unsigned whole numbers as the suite's files store them: little-endian, the lowest byte first.
// Callers check that the bytes are there; these only read and write them.

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace tavo {

// The Word stored at `bytes`, e.g. littleEndianAt<std::uint16_t>(record) for a length word.
template <std::unsigned_integral Word>
constexpr Word littleEndianAt(const std::uint8_t* bytes) {
  Word value = 0;
  for (std::size_t i = 0; i < sizeof(Word); ++i) {
    value = static_cast<Word>(value | static_cast<Word>(bytes[i]) << (8 * i));
  }
  return value;
}

// Stores `value` at `bytes`, sizeof(Word) of them.
template <std::unsigned_integral Word>
constexpr void putLittleEndian(std::uint8_t* bytes, Word value) {
  for (std::size_t i = 0; i < sizeof(Word); ++i) {
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace tavo
