#pragma once
// SHA-256 digests of files, so that a record of a run can name exactly which inputs it read
// (nettle's implementation).

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tavo {

using Sha256 = std::array<std::uint8_t, 32>;

Sha256 sha256Of(std::span<const std::uint8_t> bytes);
// The digest of the whole file, read in pieces; any failure to read is a Failure with its code.
Sha256 sha256OfFile(const std::string& path);
// The 64 lowercase hexadecimal digits that sha256sum prints.
std::string hexDigits(const Sha256& digest);

}  // namespace tavo
