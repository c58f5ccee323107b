/*
 * Reads and writes unsigned integers of 8 to 64 bits with the lowest byte first, comparing both
 * directions against one fixed row of bytes.
 */
#include "shared/littleendian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace tavo {
namespace {

// Distinct byte values, so that a swapped or shifted byte shows.
constexpr std::array<std::uint8_t, 8> bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

TEST(LittleEndian, TheLowestByteComesFirst) {
  EXPECT_EQ(littleEndianAt<std::uint8_t>(bytes.data()), 0x01u);
  EXPECT_EQ(littleEndianAt<std::uint16_t>(bytes.data()), 0x2301u);
  EXPECT_EQ(littleEndianAt<std::uint32_t>(bytes.data()), 0x67452301u);
  EXPECT_EQ(littleEndianAt<std::uint64_t>(bytes.data()), 0xEFCDAB8967452301u);
  // Evaluated while compiling, which also proves that the read works in constant expressions. The
  // last two bytes, CD and EF, give 0xEFCD.
  static_assert(littleEndianAt<std::uint16_t>(bytes.data() + 6) == 0xEFCD);
}

TEST(LittleEndian, PutWritesWhatAtReadsAndNothingBeyond) {
  std::array<std::uint8_t, 10> out{};
  // The filler 0x55 stands guard in front of and behind the eight bytes written from index 1.
  out.fill(0x55);
  putLittleEndian<std::uint64_t>(out.data() + 1, 0xEFCDAB8967452301u);
  EXPECT_EQ(out[0], 0x55);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(out[i + 1], bytes[i]) << "byte " << i;
  EXPECT_EQ(out[9], 0x55);
  putLittleEndian<std::uint16_t>(out.data(), 0xBEEF);
  EXPECT_EQ(out[0], 0xEF);
  EXPECT_EQ(out[1], 0xBE);
  // This is the second byte of the earlier eight-byte write, which the two-byte write must leave
  // alone.
  EXPECT_EQ(out[2], 0x23) << "only two bytes";
}

}  // namespace
}  // namespace tavo
