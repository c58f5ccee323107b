// The FNV-1a 64-bit hash gives the published values, so the status file's section hashes stay.

#include "shared/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tavo {
namespace {

TEST(Fnv1a, GivesThePublishedValues) {
  const struct {
    std::string text;
    std::uint64_t hash;
  } cases[] = {
      {"", 0xcbf29ce484222325ULL},
      {"a", 0xaf63dc4c8601ec8cULL},
      {"foobar", 0x85944171f73967e8ULL},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(fnv1a(bytesOf(testCase.text)), testCase.hash) << "text \"" << testCase.text << '"';
  }
}

TEST(BytesOf, ViewsTheTextsOwnBytes) {
  const std::string text("a\0b", 3);
  const auto bytes = bytesOf(text);
  ASSERT_EQ(bytes.size(), 3U);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(static_cast<const void*>(bytes.data()), static_cast<const void*>(text.data()));
}

}  // namespace
}  // namespace tavo
