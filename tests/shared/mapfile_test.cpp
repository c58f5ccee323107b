/*
 * Saves and loads maps of 1840 characters as files, with two different readers. The block reader
 * takes the first 1840 bytes as they are, pads short files with NUL and creates a missing one. The
 * line reader takes the first text line, with special rules for NUL, CR, LF and Ctrl-Z, and fails
 * on a missing or empty file. The last test joins them: what is written must come back through
 * both.
 */
#include "shared/mapfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <string>

#include "shared/failures.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::TempFolder;

using namespace std::string_literals;

// Returns 0 when the load succeeds. Only Failure is caught, so an exception of another kind still
// fails the test.
int failureCodeOfLineLoad(const std::string& name) {
  try {
    loadMapLine(name);
  } catch (const Failure& failure) {
    return failure.code();
  }
  return 0;
}

// A map whose rows differ, so that a shifted or cut block shows.
std::string patternMap() {
  std::string map;
  for (int position = 0; position < mapLength; ++position) {
    // Adding the row number shifts each row by one: row 0 starts with 0, and position 80 gives (1
    // + 80) % 8 = 1. The result holds only the digits 0 to 7, so no byte has a special meaning to
    // the line reader.
    map += static_cast<char>('0' + (position / 80 + position) % 8);
  }
  return map;
}

TEST(WriteMapFile, NewFileIsExactlyTheMap) {
  TempFolder folder;
  const std::string name = folder.file("fresh");
  writeMapFile(name, std::string(mapLength, '0'));
  EXPECT_EQ(TempFolder::contents(name), std::string(mapLength, '0'));
}

TEST(WriteMapFile, NeverTruncates) {
  TempFolder folder;
  // The 160 bytes behind the map must survive the save, while the 100-byte file must grow to the
  // full length.
  const std::string tail(160, '\x7E');
  const std::string longer = folder.make("longer", std::string(mapLength, 'x') + tail);
  const std::string shorter = folder.make("shorter", std::string(100, 'y'));
  const std::string map = patternMap();
  writeMapFile(longer, map);
  writeMapFile(shorter, map);
  EXPECT_EQ(TempFolder::contents(longer), map + tail);
  EXPECT_EQ(TempFolder::contents(shorter), map);
}

TEST(LoadMapBlock, PadsWithNulAndIgnoresTheTail) {
  TempFolder folder;
  const std::string map = patternMap();
  // Every block is 1840 bytes long, for example 100 read and 1740 padded. CR, LF and Ctrl-Z are
  // ordinary bytes to this reader.
  const struct {
    const char* what;
    std::string bytes;
    std::string block;
  } cases[] = {
      {"100 bytes", std::string(100, '3'), std::string(100, '3') + std::string(1740, '\0')},
      {"empty file", "", std::string(mapLength, '\0')},
      {"exact map", map, map},
      {"longer file", map + "\r\nrest", map},
      {"control bytes kept", "\x1A\r\n\0"s, "\x1A\r\n\0"s + std::string(1836, '\0')},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(loadMapBlock(folder.make("map", testCase.bytes)), testCase.block) << testCase.what;
  }
}

TEST(LoadMapBlock, MissingNameIsCreatedEmpty) {
  TempFolder folder;
  const std::string name = folder.file("new");
  EXPECT_EQ(loadMapBlock(name), std::string(mapLength, '\0'));
  // Loading itself creates the file. The assertion stops the test here if it did not, because
  // file_size throws for a missing file.
  ASSERT_TRUE(std::filesystem::exists(name));
  EXPECT_EQ(std::filesystem::file_size(name), 0u);
}

TEST(FirstMapLine, LineRule) {
  const std::string map = patternMap();
  // A CR ends the line unless an LF stands directly before it, so "\n\r\n\rz" is kept whole. NUL
  // bytes are dropped, and Ctrl-Z acts as the end of the file. At most 1890 characters are kept.
  // Dropped NUL bytes still count towards the read limit: after limit - 1 of them only the a of
  // "ab" is read.
  const struct {
    const char* what;
    std::string bytes;
    std::string line;
  } cases[] = {
      {"exact map", map, map},
      {"map and CR LF", map + "\r\n", map},
      {"text lines of 80", map.substr(0, 80) + "\r\n" + map.substr(80, 80) + "\r\n",
       map.substr(0, 80)},
      {"old tail up to its CR", map + "old\0tail\rmore"s, map + "oldtail"},
      {"NUL skipped",
       "12\0\0"
       "34\0"s,
       "1234"},
      {"only NUL", std::string(mapLength, '\0'), ""},
      {"Ctrl-Z ends the file",
       "12\x1A"
       "34",
       "12"},
      {"CR ends", "ab\rcd", "ab"},
      {"CR right after LF stays", "ab\n\rcd\ref", "ab\n\rcd"},
      {"LF kept", "ab\ncd", "ab\ncd"},
      {"CR after CR LF", "\r\nxy", ""},
      {"leading blanks stay", "  12", "  12"},
      {"NUL then Ctrl-Z", "\0\x1A"s, ""},
      {"CR first", "\rabc", ""},
      {"LF CR LF CR", "\n\r\n\rz", "\n\r\n\rz"},
      {"1890 characters", std::string(1890, '7') + "\r", std::string(1890, '7')},
      {"1891 characters", std::string(1891, '7'), std::string(1890, '7')},
      {"read limit ends the line", std::string(mapLineReadLimit - 1, '\0') + "ab", "a"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(firstMapLine(testCase.bytes), testCase.line) << testCase.what;
  }
}

TEST(LoadMapLine, ReadsTheFirstLineOfTheFile) {
  TempFolder folder;
  const std::string map = patternMap();
  // The edge case puts 3000 + 1095 = 4095 bytes before the LF, making it the last byte of the
  // first 4096-byte chunk and the CR the first of the next. The reader must remember the LF across
  // that edge, or the CR would end the line.
  const struct {
    const char* what;
    std::string bytes;
    std::string line;
  } cases[] = {
      {"map and CR LF", map + "\r\n", map},
      // NUL bytes let a line of fewer characters than the kept limit cross the 4096-byte chunks.
      {"line past the first chunk",
       std::string(4000, '\0') + std::string(1000, '5') + "\r" + "rest", std::string(1000, '5')},
      {"CR after LF across a chunk edge",
       std::string(3000, '\0') + std::string(1095, '1') + "\n\rx",
       std::string(1095, '1') + "\n\rx"},
      {"file of NUL", std::string(mapLength, '\0'), ""},
      {"long line kept to 1890", std::string(5000, '5') + "\r" + "rest", std::string(1890, '5')},
      {"NUL up to the read limit", std::string(mapLineReadLimit - 2, '\0') + "ab\r", "ab"},
      {"nothing after the read limit", std::string(mapLineReadLimit, '\0') + "ab\r", ""},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(loadMapLine(folder.make("map", testCase.bytes)), testCase.line) << testCase.what;
  }
}

// Inputs that would never end, or end only after gigabytes: the read stops after 1 MiB, and a
// pipe that nobody writes to neither blocks the open nor the read.
TEST(LoadMapLine, EndlessAndHugeInputsEnd) {
  TempFolder folder;
  EXPECT_EQ(loadMapLine("/dev/zero"), "");
  const std::string sparse = folder.make("sparse", "");
  // A sparse file of 4 GiB reads as NUL bytes without taking that space on disk.
  std::filesystem::resize_file(sparse, std::uintmax_t{1} << 32);
  EXPECT_EQ(loadMapLine(sparse), "");
  const std::string pipe = folder.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // No writer means no bytes, so the pipe fails with the same code as an empty file.
  EXPECT_EQ(failureCodeOfLineLoad(pipe), 62);
}

TEST(LoadMapLine, FailureCodes) {
  TempFolder folder;
  // Code 62 stands for no data at all, which includes a Ctrl-Z as first byte. A file holding only
  // NUL is not a failure; the tests above expect an empty line for it.
  const struct {
    const char* what;
    std::string name;
    int code;
  } cases[] = {
      {"empty file", folder.make("empty", ""), 62},
      {"Ctrl-Z first",
       folder.make("ctrlz",
                   "\x1A"
                   "0123"),
       62},
      {"missing file", folder.file("missing"), 53},
      {"missing folder", folder.file("nofolder/map"), 76},
      {"empty name", "", 52},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(failureCodeOfLineLoad(testCase.name), testCase.code) << testCase.what;
  }
  // Unlike the block reader, the line reader must not create the file it fails to find.
  EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
  try {
    firstMapLine("");
    ADD_FAILURE() << "no failure for empty bytes";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::inputPastEnd);
  }
}

TEST(MapFiles, EditorSavesWhatTheSimulatorReads) {
  TempFolder folder;
  const std::string name = folder.file("map");
  const std::string map = patternMap();
  writeMapFile(name, map);
  // The saved file has no line end, so here the line reader stops at the end of the file and still
  // returns the full map.
  EXPECT_EQ(loadMapBlock(name), map);
  EXPECT_EQ(loadMapLine(name), map);
  // A map loaded from a missing name and saved is all NUL: the simulator reads an empty line.
  const std::string unnamed = folder.file("unnamed");
  // The inner call runs first: it creates the file and returns 1840 NUL bytes, which are then
  // written back to the same name.
  writeMapFile(unnamed, loadMapBlock(unnamed));
  EXPECT_EQ(loadMapLine(unnamed), "");
}

}  // namespace
}  // namespace tavo
