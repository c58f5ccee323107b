/*
 * Collects a file in pieces of 64 KiB until readSome returns 0.
 */
#include "shared/inputfile.h"

#include <algorithm>

#include "shared/failures.h"
#include "shared/posixfile.h"

namespace tavo {

std::vector<std::uint8_t> readInputFile(const std::string& path, std::size_t limit) {
  PosixFile file(path, OpenMode::readOnly);
  std::vector<std::uint8_t> bytes;
  // The length only sizes the reservation, capped by the limit; the loop decides how much is read.
  if (file.isRegularFile()) bytes.reserve(std::min(limit, std::size_t(file.length())));
  std::vector<std::uint8_t> piece(std::size_t{1} << 16);
  while (const std::size_t got = file.readSome(piece)) {
    // Checked before the piece is added; exactly `limit` bytes still pass.
    if (bytes.size() + got > limit) throw Failure(failure::outOfStringSpace);
    bytes.insert(bytes.end(), piece.begin(), piece.begin() + std::ptrdiff_t(got));
  }
  file.close();
  return bytes;
}

}  // namespace tavo
