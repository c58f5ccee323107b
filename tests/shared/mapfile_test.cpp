/*
 * Checks how map files are written and the three ways they are read: as a block of fixed length,
 * as a first line, and as the terrain of a world of a given size. The tests are mostly tables of
 * file bytes beside the expected result, run through one loop each. The block and line readers
 * treat the same bytes differently: the block keeps control bytes and pads with NUL, while the
 * line drops NUL and stops at a CR or Ctrl-Z. terrainFor builds on the line rule for the classic
 * world and on rows of digits for other sizes. The last test ties writer and readers together on
 * one file.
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

// Gives 0 when the load succeeds, so an unexpected success shows up as a mismatch with the
// expected code.
int failureCodeOfLineLoad(const std::string& name) {
  try {
    loadMapLine(name);
  } catch (const Failure& failure) {
    return failure.code();
  }
  return 0;
}

// The first `count` rows of the classic `map`, each ended by `end`.
std::string rowsOf(const std::string& map, int count, const std::string& end) {
  std::string rows;
  for (int row = 0; row < count; ++row)
    rows += map.substr(std::size_t(row * classicColumns), classicColumns) + end;
  return rows;
}

// A map whose rows differ, so that a shifted or cut block shows.
std::string patternMap() {
  std::string map;
  for (int position = 0; position < mapLength; ++position) {
    // The digit is (row + position) % 8. Position 0 gives '0' and position 80, the start of the
    // next row, gives (1 + 80) % 8 = '1'; without the row term each row would start alike, since
    // 80 is a multiple of 8. The digits stay within 0 to 7, so the map is also valid terrain.
    map += static_cast<char>('0' + (position / classicColumns + position) % 8);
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
  // The tail lies past the map's 1840 bytes and must survive the write, leaving 2000 bytes in the
  // longer file. The shorter file grows from 100 bytes to the full map.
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
  // Each block is 1840 bytes whatever the file holds: 100 bytes get 1740 NULs, and the four
  // control bytes get 1836. The s suffix matters for the latter, as a plain literal would end at
  // its NUL.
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
  // Loading a block creates a missing file but writes nothing to it; the NULs exist only in the
  // returned string. The line reader fails with 53 instead and creates nothing.
  EXPECT_EQ(loadMapBlock(name), std::string(mapLength, '\0'));
  ASSERT_TRUE(std::filesystem::exists(name));
  EXPECT_EQ(std::filesystem::file_size(name), 0u);
}

TEST(FirstMapLine, LineRule) {
  const std::string map = patternMap();
  // A CR ends the line unless the byte before it is an LF: "ab\n\rcd\ref" keeps its first CR and
  // stops at the second. LF itself is ordinary text, so rows ended by CR LF yield just the first
  // row. Two limits apply: 1890 characters kept, and mapLineReadLimit bytes read, skipped NULs
  // included. With one byte left after the NULs, "ab" gives "a". Some literals are split because
  // an octal or hex escape would otherwise swallow the digits after it.
  const struct {
    const char* what;
    std::string bytes;
    std::string line;
  } cases[] = {
      {"exact map", map, map},
      {"map and CR LF", map + "\r\n", map},
      {"text lines of a row", rowsOf(map, 2, "\r\n"), map.substr(0, classicColumns)},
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
  // The sizes are chosen around the 4096-byte chunks. 4000 NULs leave room for 96 of the 1000
  // fives, so the line continues in the second chunk. 3000 + 1095 bytes put the LF last in the
  // first chunk and the CR first in the next, so the reader must remember the previous byte across
  // the edge or it would end the line there.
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
  // Skipped NULs still count as input, so the result is an empty line and not failure 62.
  EXPECT_EQ(loadMapLine("/dev/zero"), "");
  const std::string sparse = folder.make("sparse", "");
  // Extending the file leaves a 4 GiB hole that reads as NUL, without that much data being
  // written.
  std::filesystem::resize_file(sparse, std::uintmax_t{1} << 32);
  EXPECT_EQ(loadMapLine(sparse), "");
  const std::string pipe = folder.file("pipe");
  // A pipe without a writer is at its end at once when opened without blocking, so it fails like
  // an empty file.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(failureCodeOfLineLoad(pipe), 62);
}

TEST(LoadMapLine, FailureCodes) {
  TempFolder folder;
  // Ctrl-Z as the first byte makes the file count as empty, hence 62. After a NUL it gives an
  // empty line instead, as the line rule's table shows.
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
  EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
  try {
    firstMapLine("");
    ADD_FAILURE() << "no failure for empty bytes";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::inputPastEnd);
  }
}

// What a world of each size takes from a map file: its rows of digits, or a refusal that says the
// shape the file has and the one the world takes.
TEST(TerrainFor, AWorldTakesItsOwnShape) {
  // Rows come first, then columns: 5 lines of 9 digits.
  const WorldSize small{5, 9};
  const std::string row = "012345678";
  const std::string rows5 = row + "\n" + row + "\n" + row + "\n" + row + "\n" + row;
  const std::string map = patternMap();
  const std::string takes = "; a world of 5x9 takes 5 lines of 9 digits";
  // The shape is judged before the digits. "0123\r5678" has the right nine characters, so its CR
  // is reported by place, counted from 1; a CR belongs to the line end only right before an LF.
  // One final LF ends the last row, and a second one adds a blank sixth line. The size asked for
  // matters too: the same 1840 digits are refused as a classic map by the 5x9 world but taken as
  // the single row of a 1x1840 world.
  const struct {
    const char* what;
    std::string bytes;
    WorldSize size;
    std::string terrain;  // what the world takes, when `refusal` is empty
    // May be just the beginning of the message, since the check below compares only this many
    // characters.
    std::string refusal;
  } cases[] = {
      {"rows ended by LF", rows5 + "\n", small, row + row + row + row + row, ""},
      {"the last row unended", rows5, small, row + row + row + row + row, ""},
      {"rows ended by CR LF",
       row + "\r\n" + row + "\r\n" + row + "\n" + row + "\r\n" + row + "\r\n", small,
       row + row + row + row + row, ""},
      {"a row short", row + "\n" + row + "\n" + row + "\n" + row + "\n", small, "",
       "a map of 4 lines of 9 characters" + takes},
      {"a row more", rows5 + "\n" + row, small, "", "a map of 6 lines of 9 characters" + takes},
      {"a blank line at the end", rows5 + "\n\n", small, "",
       "a map of 6 lines of 0 to 9 characters" + takes},
      {"a short line", rows5.substr(1), small, "", "a map of 5 lines of 8 to 9 characters" + takes},
      {"a long line", "9" + rows5, small, "", "a map of 5 lines of 9 to 10 characters" + takes},
      {"a lone CR inside", row + "\n" + row + "\n0123\r5678\n" + row + "\n" + row, small, "",
       "line 3, column 5 holds byte 13, not a digit 0 to 9"},
      {"a letter", row + "\n" + row + "\n012x45678\n" + row + "\n" + row, small, "",
       "line 3, column 4 holds 'x', not a digit 0 to 9"},
      {"a NUL", row + "\n" + row + "\n" + row + "\n" + row + "\n01234567\0"s, small, "",
       "line 5, column 9 holds byte 0, not a digit 0 to 9"},
      {"a blank", " 12345678\n" + row + "\n" + row + "\n" + row + "\n" + row, small, "",
       "line 1, column 1 holds byte 32, not a digit 0 to 9"},
      {"a high byte",
       row + "\n" + row + "\n" + row + "\n" + row +
           "\n\xff"
           "12345678",
       small, "", "line 5, column 1 holds byte 255, not a digit 0 to 9"},
      {"a classic map", map, small, "", "a classic map (a line of 1840)" + takes},
      {"a classic map and a tail", map + "\r\nold tail", small, "",
       "a classic map (a line of 1840)" + takes},
      {"an empty file", "", small, "", "a map of 0 lines" + takes},
      {"one position", "7\n", WorldSize{1, 1}, "7", ""},
      {"one position, nothing else", "7", WorldSize{1, 1}, "7", ""},
      {"one position, two digits", "77", WorldSize{1, 1}, "",
       "a map of 1 line of 2 characters; a world of 1x1 takes 1 line of 1 digit"},
      {"one row of the classic map's length", map, WorldSize{1, mapLength}, map, ""},
      {"one column", "1\n2\n3\n", WorldSize{3, 1}, "123", ""},
      // The classic world: its rows of digits are its map; another world's are refused; any
      // other file reads as the classic form always has.
      {"the classic form", map + "\r\n", classicSize, map, ""},
      {"the classic world in rows", rowsOf(map, classicRows, "\n"), classicSize, map, ""},
      {"the classic world in rows, CR LF", rowsOf(map, classicRows, "\r\n"), classicSize, map, ""},
      {"rows of another world", rows5 + "\n", classicSize, "",
       "a map of 5 lines of 9 characters; a world of 23x80 takes a classic map (a line of 1840) "
       "or 23 lines of 80 digits"},
      {"two rows of the classic world", rowsOf(map, 2, "\r\n"), classicSize, "",
       "a map of 2 lines of 80 characters; a world of 23x80 takes"},
      {"one short line", "0123", classicSize, "0123", ""},
      {"one short line ended", "0123\r\n", classicSize, "0123", ""},
      {"lines of letters", "ab\ncd", classicSize, "ab\ncd", ""},
      {"ragged lines of digits", "012\n34\n", classicSize, "012\n34\n", ""},
  };
  for (const auto& c : cases) {
    try {
      // A case that should be refused but is taken fails at the next check, as its refusal is not
      // empty.
      EXPECT_EQ(terrainFor(c.bytes, c.size), c.terrain) << c.what;
      EXPECT_EQ(c.refusal, "") << c.what << ": taken";
    } catch (const MapShapeError& error) {
      EXPECT_NE(c.refusal, "") << c.what << ": " << error.what();
      EXPECT_EQ(std::string(error.what()).substr(0, c.refusal.size()), c.refusal) << c.what;
    }
  }
}

// The classic world's files read as they always have, byte for byte, through the map reader of
// every size; an empty one is still Failure 62.
TEST(TerrainFor, TheClassicFormReadsAsItAlwaysHas) {
  const std::string map = patternMap();
  // None of these inputs is a set of equal rows of digits, which the classic world would refuse or
  // join, so each must fall through to the first-line rule.
  for (const std::string& bytes :
       {map, map + "\r\n", map + "old\0tail\rmore"s, "12\0\0 34\0"s, "\n\r\n\rz"s,
        std::string(1891, '7'), std::string(mapLength, '\0'), "\0\x1A"s}) {
    EXPECT_EQ(terrainFor(bytes, classicSize), firstMapLine(bytes)) << bytes.size();
  }
  // Empty input is a Failure for the classic world, where the 5x9 world above reports a map of 0
  // lines as a MapShapeError.
  for (const std::string& bytes : {""s,
                                   "\x1A"
                                   "0123"s}) {
    try {
      terrainFor(bytes, classicSize);
      ADD_FAILURE() << "taken: " << bytes.size() << " bytes";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), failure::inputPastEnd);
    }
  }
}

TEST(TerrainFor, ATerrainInALineIsAllTheWorldsDigits) {
  // The classic world accepts any text here, because its line may be short or hold other
  // characters.
  EXPECT_EQ(terrainFault("anything", classicSize), std::nullopt);
  EXPECT_EQ(terrainFault("012345678", WorldSize{3, 3}), std::nullopt);
  EXPECT_EQ(terrainFault("01234567", WorldSize{3, 3}),
            "the terrain of a world of 3x3 is 9 digits, not 8");
  // This text has the right nine characters, so the length check passes and the letter is what
  // gets reported.
  EXPECT_EQ(terrainFault("0123x5678", WorldSize{3, 3}),
            "the terrain of a world of 3x3 is digits 0 to 9 only");
}

TEST(MapFiles, EditorSavesWhatTheSimulatorReads) {
  TempFolder folder;
  const std::string name = folder.file("map");
  const std::string map = patternMap();
  writeMapFile(name, map);
  EXPECT_EQ(loadMapBlock(name), map);
  EXPECT_EQ(loadMapLine(name), map);
  // A map loaded from a missing name and saved is all NUL: the simulator reads an empty line.
  const std::string unnamed = folder.file("unnamed");
  // The inner load creates the empty file, then the write fills it with 1840 NULs. Those bytes
  // make the difference: left empty, the file would fail the line load with 62.
  writeMapFile(unnamed, loadMapBlock(unnamed));
  EXPECT_EQ(loadMapLine(unnamed), "");
}

}  // namespace
}  // namespace tavo
