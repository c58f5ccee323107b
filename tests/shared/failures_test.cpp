/*
 * Checks the two directions failure codes travel: from a code to its text, and from an errno to a
 * code. A Failure carries its code and shows the same text that failureText gives, and failureLine
 * puts the number before it. codeFromErrno supplies the codes, throwErrno throws them, and a path
 * may change the answer for ENOENT.
 */
#include "shared/failures.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>

#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::TempFolder;

TEST(FailureText, EveryCodeOfTheTable) {
  const std::pair<int, const char*> cases[] = {
      {5, "Illegal function call"},   {6, "Overflow"},
      {7, "Out of memory"},           {11, "Division by zero"},
      {14, "Out of string space"},    {52, "Bad file name or number"},
      {53, "File not found"},         {54, "Bad file mode"},
      {55, "File already open"},      {57, "Device I/O error"},
      {59, "Bad record length"},      {61, "Disk full"},
      {62, "Input past end of file"}, {63, "Bad record number"},
      {64, "Bad file name"},          {67, "Too many files"},
      {68, "Device unavailable"},     {70, "Permission denied"},
      {71, "Disk not ready"},         {72, "Disk-media error"},
      {75, "Path/File access error"}, {76, "Path not found"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(failureText(code), text) << "code " << code;
    EXPECT_STREQ(Failure(code).what(), text) << "code " << code;
    EXPECT_EQ(Failure(code).code(), code);
  }
}

TEST(FailureText, AnErrnoOfItsOwnShowsTheSystemText) {
  // EXDEV is not among the errno values mapped further down, so it becomes 1000 plus its value.
  // The offset keeps it apart from the table's codes, which end at 76, and lets failureText get
  // back to the errno.
  const int code = codeFromErrno(EXDEV);
  EXPECT_EQ(code, 1000 + EXDEV);
  EXPECT_EQ(failureText(code), std::strerror(EXDEV));
}

TEST(FailureLine, NamesTheCodeAndItsText) {
  EXPECT_EQ(failureLine(53), "failure 53: File not found");
  EXPECT_EQ(failureLine(1000 + EXDEV),
            "failure " + std::to_string(1000 + EXDEV) + ": " + std::strerror(EXDEV));
}

TEST(CodeFromErrno, MapsEachErrnoOnce) {
  const std::pair<int, int> cases[] = {
      {ENOTDIR, 76}, {ENOSPC, 61}, {EDQUOT, 61}, {EACCES, 70}, {EPERM, 70},
      {EROFS, 70},   {EMFILE, 67}, {ENFILE, 67}, {EIO, 57},    {ENAMETOOLONG, 64},
      {EINVAL, 64},  {EBADF, 52},  {EISDIR, 75}, {ENOMEM, 7},  {ENOENT, 53},
  };
  for (const auto& [errnoValue, code] : cases) {
    EXPECT_EQ(codeFromErrno(errnoValue), code) << std::strerror(errnoValue);
  }
}

TEST(CodeFromErrno, MissingFileOrMissingFolder) {
  // ENOENT alone cannot tell a missing file from a missing folder, so the path decides: 53 when
  // the parent folder exists, 76 when it does not. A plain file in the folder's place, as in
  // "plain/missing", counts as a missing folder.
  TempFolder folder;
  folder.make("plain", "x");
  const std::pair<std::string, int> cases[] = {
      {"missing", 53},
      {folder.file("missing"), 53},
      {folder.file("nofolder/missing"), 76},
      {folder.file("plain/missing"), 76},
      {"/missing-file-of-tavo-tests", 53},
  };
  for (const auto& [path, code] : cases) {
    EXPECT_EQ(codeFromErrno(ENOENT, path), code) << path;
  }
}

TEST(ThrowErrno, CarriesTheMappedCode) {
  try {
    throwErrno(ENOSPC, "x");
    FAIL() << "no failure thrown";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::diskFull);
  }
}

}  // namespace
}  // namespace tavo
