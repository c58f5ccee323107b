#pragma once
// A status file's bytes as the tests look at them: where a record starts, and bytes as hex.

#include <cstddef>
#include <string>

namespace tavo::testing {

// The offset of record `record` (from 1) of 128 bytes.
constexpr std::size_t recordAt(int record) { return std::size_t(record - 1) * 128; }

// The bytes as two hex digits each, blanks between them: "0A 00".
inline std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace tavo::testing
