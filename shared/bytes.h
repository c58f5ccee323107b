#pragma once

// A text's bytes as the file codecs take them, and the FNV-1a 64-bit hash of bytes (the status
// file's sections and the taxa's genome index both use it).

#include <cstdint>
#include <span>
#include <string>

namespace tavo {

inline std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ULL;
  return hash;
}

}  // namespace tavo
