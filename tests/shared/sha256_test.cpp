// File digests as sha256sum prints them: the standard's own examples, and a file read in many
// pieces giving what the system's sha256sum gives.

#include "shared/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/failures.h"
#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {
namespace {

TEST(Sha256, DigestsAreTheStandardOnes) {
  // The third message is 56 bytes long. With the padding byte and the 8-byte length it needs 65,
  // one more than a 64-byte block, so the padding runs into a second block.
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& testCase : cases)
    EXPECT_EQ(hexDigits(sha256Of(bytesOf(testCase.message))), testCase.digest)
        << '"' << testCase.message << '"';
}

TEST(Sha256, AFileGivesWhatSha256sumGives) {
  TempFolder folder;
  std::string content;
  // The bytes repeat every 251, a prime, which lines up with no power-of-two buffer, so a piece
  // read twice or out of order changes the digest.
  for (unsigned i = 0; i < 300000; ++i) content += static_cast<char>(i * 7919u % 251);
  folder.make("world.sav", content);
  // sha256sum prints 64 hex digits and then the file name, which is cut off here.
  const std::string expected =
      commandOutput("sha256sum " + shellQuoted(folder.file("world.sav"))).substr(0, 64);
  EXPECT_EQ(hexDigits(sha256OfFile(folder.file("world.sav"))), expected);
  EXPECT_EQ(sha256OfFile(folder.file("world.sav")), sha256Of(bytesOf(content)));
  EXPECT_THROW(sha256OfFile(folder.file("missing.sav")), Failure);
}

}  // namespace
}  // namespace tavo::testing
