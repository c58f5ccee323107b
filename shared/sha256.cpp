/*
 * Computes SHA-256 digests with nettle, over bytes in memory or over a file whose pieces are fed
 * one after another into a single running context, and spells a digest as hexadecimal text.
 */
#include "shared/sha256.h"

#include <nettle/sha2.h>

#include <vector>

#include "shared/posixfile.h"

namespace tavo {

Sha256 sha256Of(std::span<const std::uint8_t> bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  Sha256 digest{};
  sha256_digest(&context, digest.size(), digest.data());
  return digest;
}

Sha256 sha256OfFile(const std::string& path) {
  PosixFile file(path, OpenMode::readOnly);
  sha256_ctx context;
  sha256_init(&context);
  // 64 KiB at a time, so memory use does not grow with the file; a read that gives 0 bytes ends
  // the loop.
  std::vector<std::uint8_t> piece(std::size_t{1} << 16);
  while (const std::size_t got = file.readSome(piece)) sha256_update(&context, got, piece.data());
  Sha256 digest{};
  sha256_digest(&context, digest.size(), digest.data());
  return digest;
}

std::string hexDigits(const Sha256& digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    // The high half comes first: byte 0x3f gives "3f".
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

}  // namespace tavo
