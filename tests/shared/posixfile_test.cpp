/*
 * Exercises PosixFile on real files in temporary folders: the code each failed open or misuse
 * carries, what each mode does to existing content, reads near the end, and who owns the
 * descriptor after a move. Each test builds its own TempFolder, and failureCodeOf turns a thrown
 * failure into its code, with 0 for none. File contents are compared after the PosixFile has been
 * closed.
 */
#include "shared/posixfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shared/failures.h"
#include "tests/support/failurecode.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::TempFolder;

using testing::failureCodeOf;

TEST(PosixFile, OpenFailuresCarryTheirCodes) {
  TempFolder folder;
  folder.make("plain", "x");
  // The name with NUL is built with an explicit length of 3; from the bare literal the string
  // would end at "a" and be an ordinary name. The missing file is opened readOnly because
  // readWriteCreate would create it.
  const struct {
    const char* what;
    std::string name;
    OpenMode mode;
    int code;
  } cases[] = {
      {"empty name", "", OpenMode::readWriteCreate, 52},
      {"name with NUL", std::string("a\0b", 3), OpenMode::readWriteCreate, 64},
      {"missing file", folder.file("missing"), OpenMode::readOnly, 53},
      {"missing folder", folder.file("nofolder/x"), OpenMode::readWriteCreate, 76},
      {"file as folder", folder.file("plain/x"), OpenMode::readWriteCreate, 76},
      {"folder as file", folder.file(""), OpenMode::readWriteCreate, 75},
      {"name too long", folder.file(std::string(300, 'n')), OpenMode::readWriteCreate, 64},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(failureCodeOf([&] { PosixFile file(testCase.name, testCase.mode); }), testCase.code)
        << testCase.what;
  }
  // The failed readOnly open must not have left an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}

TEST(PosixFile, WriteProtectedFileIsPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anything";
  TempFolder folder;
  const std::string name = folder.make("locked", "x");
  ::chmod(name.c_str(), 0444);
  // Mode 0444 still permits reading, so it is the write half of readWriteCreate that is refused.
  EXPECT_EQ(failureCodeOf([&] { PosixFile file(name, OpenMode::readWriteCreate); }), 70);
}

TEST(PosixFile, ModesCreateKeepAndEmpty) {
  TempFolder folder;
  const std::string name = folder.make("data", "abcdef");
  {
    PosixFile file(name, OpenMode::readWriteCreate);
    // Overwrites in place: two bytes at offset 1 turn "abcdef" into "aXYdef" and the length stays
    // 6.
    file.writeAt(bytesOf("XY"), 1);
    EXPECT_EQ(file.length(), 6);
  }
  EXPECT_EQ(TempFolder::contents(name), "aXYdef");
  {
    PosixFile file(name, OpenMode::appendCreate);
    file.append(bytesOf("gh"));
    file.close();
    EXPECT_FALSE(file.isOpen());
  }
  EXPECT_EQ(TempFolder::contents(name), "aXYdefgh");
  { PosixFile file(name, OpenMode::writeCreateTruncate); }
  // Opening alone empties the file; nothing was written.
  EXPECT_EQ(TempFolder::contents(name), "");
  { PosixFile file(folder.file("new"), OpenMode::readWriteCreate); }
  EXPECT_TRUE(std::filesystem::exists(folder.file("new")));
}

TEST(PosixFile, ReadsStopOnlyAtTheEnd) {
  TempFolder folder;
  const std::string name = folder.make("data", "0123456789");
  const PosixFile file(name, OpenMode::readOnly);
  std::vector<std::uint8_t> buffer(8, 0xEE);
  EXPECT_EQ(file.readAt(buffer, 0), 8u);
  // Ten bytes less offset 6 leave 4, so a short count means the end was reached. Starting beyond
  // the end gives 0 and no failure.
  EXPECT_EQ(file.readAt(buffer, 6), 4u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "6789");
  EXPECT_EQ(file.readAt(buffer, 100), 0u);
}

// Using a file against its mode gives 54, using it once closed gives 52, and closing it a second
// time is no failure.
TEST(PosixFile, UseAgainstTheModeOrAfterClose) {
  TempFolder folder;
  const std::string name = folder.make("data", "abc");
  PosixFile reader(name, OpenMode::readOnly);
  EXPECT_EQ(failureCodeOf([&] { reader.writeAt(bytesOf("x"), 0); }), 54);
  PosixFile writer(name, OpenMode::appendCreate);
  std::vector<std::uint8_t> buffer(2);
  EXPECT_EQ(failureCodeOf([&] { writer.readAt(buffer, 0); }), 54);
  writer.close();
  EXPECT_EQ(failureCodeOf([&] { writer.append(bytesOf("x")); }), 52);
  EXPECT_EQ(failureCodeOf([&] { writer.close(); }), 0);
}

// One object at a time holds the descriptor. Had the source kept it, its destructor would close
// the file under the new owner.
TEST(PosixFile, MovesHandTheDescriptorOver) {
  TempFolder folder;
  PosixFile first(folder.make("data", "abc"), OpenMode::readOnly);
  const int descriptor = first.descriptor();
  PosixFile second(std::move(first));
  EXPECT_FALSE(first.isOpen());  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_EQ(second.descriptor(), descriptor);
  PosixFile third;
  third = std::move(second);
  EXPECT_EQ(third.descriptor(), descriptor);
  // Equal numbers do not show that the descriptor is still open; asking for the length does.
  EXPECT_EQ(third.length(), 3);
}

}  // namespace
}  // namespace tavo
