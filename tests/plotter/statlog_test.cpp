#include "plotter/statlog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "shared/failures.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::TempFolder;

// The lines of `bytes` by the rule itself: CR, LF or CR LF ends a line; text after the last
// line end is a line too.
std::vector<std::string> referenceLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

std::vector<std::string> readAll(LogReader& reader) {
  std::vector<std::string> lines;
  while (const auto line = reader.nextLine()) lines.emplace_back(*line);
  return lines;
}

// Texts that put line ends on both sides of every buffer and block boundary: a fixed
// pseudo-random mix of a letter, a blank, CR and LF, and a few written out.
std::vector<std::string> awkwardTexts() {
  std::vector<std::string> texts = {"", "x", "\r", "\n", "\r\n", "\n\r", "\r\r\n\n",
                                    " 12 \r\n-3 \r\n", "a\rb\nc\r\nd", "ab\r"};
  std::uint32_t state = 12345;
  for (int text = 0; text < 40; ++text) {
    std::string bytes;
    const int length = 10 + text * 7;
    for (int k = 0; k < length; ++k) {
      state = state * 1664525u + 1013904223u;
      bytes += "a \r\n\r\n"[(state >> 24) % 6];
    }
    texts.push_back(bytes);
  }
  return texts;
}

constexpr std::size_t bufferSizes[] = {2, 3, 5, 16, 17, 18, 33, 64, LogReader::defaultBufferBytes};

TEST(LogReader, SplitsLinesAtCrLfAndCrAndLfAcrossBufferEnds) {
  TempFolder folder;
  int textNumber = 0;
  for (const std::string& bytes : awkwardTexts()) {
    const std::string path = folder.make("log" + std::to_string(textNumber), bytes);
    const std::vector<std::string> expected = referenceLines(bytes);
    for (const std::size_t size : bufferSizes) {
      // Lines longer than the buffer come cut to its size.
      std::vector<std::string> cut = expected;
      for (std::string& line : cut) line.resize(std::min(line.size(), size));
      LogReader reader(path, size);
      EXPECT_EQ(readAll(reader), cut) << "text " << textNumber << ", buffer " << size;
    }
    ++textNumber;
  }
}

TEST(LogReader, SkipsLinesExactlyWherever) {
  TempFolder folder;
  int textNumber = 0;
  for (const std::string& bytes : awkwardTexts()) {
    const std::string path = folder.make("log" + std::to_string(textNumber), bytes);
    const std::vector<std::string> expected = referenceLines(bytes);
    for (const std::size_t size : {std::size_t{3}, std::size_t{17}, std::size_t{1} << 20}) {
      for (std::size_t skip = 0; skip <= expected.size() + 1; ++skip) {
        // A line read first, then a stretch skipped, then the rest read.
        LogReader reader(path, size);
        std::vector<std::string> lines;
        if (const auto first = reader.nextLine()) lines.emplace_back(*first);
        const std::size_t present = expected.size() - lines.size();
        EXPECT_EQ(reader.skipLines(skip), std::min(skip, present))
            << "text " << textNumber << ", buffer " << size << ", skip " << skip;
        for (const std::string& line : readAll(reader)) lines.push_back(line);
        std::vector<std::string> wanted = expected;
        if (!wanted.empty()) {
          const auto from = wanted.begin() + 1;
          wanted.erase(from, from + static_cast<std::ptrdiff_t>(std::min(skip, present)));
        }
        if (size == 3) {
          for (std::string& line : wanted) line.resize(std::min<std::size_t>(line.size(), 3));
        }
        ASSERT_EQ(lines, wanted) << "text " << textNumber << ", buffer " << size << ", skip " << skip;
      }
    }
    ++textNumber;
  }
}

TEST(LogReader, OverlongLineComesAsItsStart) {
  TempFolder folder;
  const std::string path = folder.make("log", " 1234567890123 \r\n 5 \r\n");
  LogReader reader(path, 8);
  EXPECT_EQ(reader.nextLine(), " 1234567");
  EXPECT_EQ(reader.nextLine(), " 5 ");
  EXPECT_EQ(reader.nextLine(), std::nullopt);
}

TEST(LogReader, CountsWholeRecordsOnly) {
  const struct {
    int lines;
    const char* lastLineEnd;
    std::uint64_t records;
  } cases[] = {{0, "", 0},        {11, "\r\n", 0},  {12, "\r\n", 1}, {12, "", 1},
               {23, "\r\n", 1},   {24, "\r\n", 2},  {24, "\n", 2},   {1200, "\r\n", 100}};
  TempFolder folder;
  for (const auto& c : cases) {
    std::string bytes;
    for (int line = 1; line <= c.lines; ++line) {
      bytes += " " + std::to_string(line) + " ";
      bytes += line == c.lines ? c.lastLineEnd : "\r\n";
    }
    EXPECT_EQ(countRecords(folder.make("log", bytes)), c.records) << c.lines << " lines";
  }
}

TEST(LogReader, NameThatCannotBeOpenedIsItsFailure) {
  TempFolder folder;
  const struct {
    std::string path;
    int code;
  } cases[] = {{folder.file("missing.log"), failure::fileNotFound},
               {folder.file("no/such/folder.log"), failure::pathNotFound},
               {folder.file(""), failure::pathFileAccessError}};
  for (const auto& c : cases) {
    try {
      LogReader reader(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), c.code) << c.path;
    }
  }
}

}  // namespace
}  // namespace tavo
