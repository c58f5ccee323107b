/*
 * Checks the log reader against a second, byte-by-byte statement of the line rule: texts are
 * written to a temporary folder, read through buffers of many sizes, and compared with what that
 * rule gives. Single lines, skips, whole records of twelve lines and returns to a saved position
 * are all tried, on small texts and on files longer than two mappings. One test puts fakes in
 * place of the system calls, and these share a single counter of calls, which has to be set to 0
 * before it is used as a measure. The texts that look random come from fixed starting numbers, so
 * a failure can be repeated.
 */
#include "plotter/statlog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "shared/failures.h"
#include "shared/numbers.h"
#include "shared/systemcalls.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::TempFolder;

// The lines of `bytes` by the rule itself: CR, LF or CR LF ends a line; text after the last
// line end is a line too.
std::vector<std::string> referenceLines(const std::string& bytes) {
  // Looks at the whole text in memory, so no buffer end can affect the result. CR, CR LF, LF in a
  // row give three empty lines; an empty text gives none; `ab` and a CR give just `ab`.
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      // Steps over the LF of a CR LF, which would otherwise end a second, empty line. LF before CR
      // is no such pair and makes two lines.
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
  // The loop asks whether there is a line, not whether it holds text, so empty lines are kept.
  // Each is copied before the reader is called again.
  std::vector<std::string> lines;
  while (const auto line = reader.nextLine()) lines.emplace_back(*line);
  return lines;
}

// Texts that put line ends on both sides of every buffer and block boundary: a fixed
// pseudo-random mix of a letter, a blank, CR and LF, and a few written out.
std::vector<std::string> awkwardTexts() {
  std::vector<std::string> texts = {
      "", "x", "\r", "\n", "\r\n", "\n\r", "\r\r\n\n", " 12 \r\n-3 \r\n", "a\rb\nc\r\nd", "ab\r"};
  // The fixed start, with unsigned arithmetic that wraps at 32 bits, gives the same texts on every
  // run, so the text number in a failure message identifies the bytes.
  std::uint32_t state = 12345;
  for (int text = 0; text < 40; ++text) {
    std::string bytes;
    const int length = 10 + text * 7;
    for (int k = 0; k < length; ++k) {
      state = state * 1664525u + 1013904223u;
      // Picked by the high byte, as the low bits of such a generator repeat after a short period.
      // CR and LF each stand twice among the six characters, so about two thirds of a text is line
      // ends.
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
      // The min leaves shorter lines alone; resize to the plain size would pad them with NULs.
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
      // Runs past the number of lines, so that some skips stop inside the file, one ends exactly
      // at its end and others ask for more than there is.
      for (std::size_t skip = 0; skip <= expected.size() + 1; ++skip) {
        // A line read first, then a stretch skipped, then the rest read.
        LogReader reader(path, size);
        std::vector<std::string> lines;
        if (const auto first = reader.nextLine()) lines.emplace_back(*first);
        // The lines left after the first was read. skipLines returns how many it passed, so a skip
        // that asks for more reports this number.
        const std::size_t present = expected.size() - lines.size();
        EXPECT_EQ(reader.skipLines(skip), std::min(skip, present))
            << "text " << textNumber << ", buffer " << size << ", skip " << skip;
        for (const std::string& line : readAll(reader)) lines.push_back(line);
        std::vector<std::string> wanted = expected;
        // An empty text has no first line to keep, and begin() + 1 would point outside the vector.
        if (!wanted.empty()) {
          const auto from = wanted.begin() + 1;
          wanted.erase(from, from + static_cast<std::ptrdiff_t>(std::min(skip, present)));
        }
        // Lines are expected cut for the buffer of 3 only, so no line of awkwardTexts may be
        // longer than 17 characters, the next size up.
        if (size == 3) {
          for (std::string& line : wanted) line.resize(std::min<std::size_t>(line.size(), 3));
        }
        ASSERT_EQ(lines, wanted) << "text " << textNumber << ", buffer " << size << ", skip "
                                 << skip;
      }
    }
    ++textNumber;
  }
}

// The log's reads as a slow pipe or a signal makes them: every other call interrupted (EINTR),
// and a read taking at most a few bytes. Function pointers hold no state: the fakes share this.
int callsSeen = 0;

bool interruptedCall() {
  // Odd calls fail and even ones go through, so a call made again at once succeeds. open, read and
  // pread all move the same count.
  if (++callsSeen % 2 == 0) return false;
  errno = EINTR;
  return true;
}

SystemCalls interruptedShortReads() {
  SystemCalls calls;
  calls.open = [](const char* path, int flags, mode_t permissions) {
    return interruptedCall() ? -1 : realSystemCalls().open(path, flags, permissions);
  };
  calls.read = [](int descriptor, void* buffer, std::size_t size) -> ssize_t {
    // At most 5 bytes a read: a line of 7 bytes, such as the hundredth below, never comes in one
    // piece. pread is interrupted too, but not shortened.
    return interruptedCall()
               ? -1
               : realSystemCalls().read(descriptor, buffer, std::min<std::size_t>(size, 5));
  };
  calls.pread = [](int descriptor, void* buffer, std::size_t size, off_t offset) -> ssize_t {
    return interruptedCall() ? -1 : realSystemCalls().pread(descriptor, buffer, size, offset);
  };
  return calls;
}

TEST(LogReader, InterruptedAndShortReadsReadTheSameLogs) {
  TempFolder folder;
  std::string lines;
  for (int line = 1; line <= 100; ++line) lines += " " + std::to_string(line) + " \r\n";
  const std::string records = folder.make("records", lines);
  const ReplacedSystemCalls faulty(interruptedShortReads());
  int textNumber = 0;
  for (const std::string& bytes : awkwardTexts()) {
    LogReader reader(folder.make("log" + std::to_string(textNumber), bytes));
    EXPECT_EQ(readAll(reader), referenceLines(bytes)) << "text " << textNumber;
    ++textNumber;
  }
  // Five bytes a read, each after an interruption: the reads went through the seam.
  callsSeen = 0;
  // 100 lines are 8 records of 12, with 4 lines over that do not count.
  EXPECT_EQ(countRecords(records), 8u);
  // The lines take 592 bytes: nine of 5, ninety of 6 and one of 7. That is at least 118 reads of 5
  // bytes, each with a failed call before it: 236 calls.
  EXPECT_GE(callsSeen, 2 * static_cast<int>(lines.size() / 5));
  LogReader reader(records);
  RecordText record;
  ASSERT_TRUE(reader.nextRecord(record));
  const LogPosition second = reader.position();
  ASSERT_TRUE(reader.nextRecord(record));
  ASSERT_TRUE(reader.seek(second));
  ASSERT_TRUE(reader.nextRecord(record));
  EXPECT_EQ(record.lines[0], " 13 ");
}

TEST(LogReader, OverlongLineComesAsItsStart) {
  TempFolder folder;
  const std::string path = folder.make("log", " 1234567890123 \r\n 5 \r\n");
  LogReader reader(path, 8);
  // The blank and seven digits fill the 8 bytes. The rest of the line is dropped, not given as a
  // line of its own, so ` 5 ` comes next.
  EXPECT_EQ(reader.nextLine(), " 1234567");
  EXPECT_EQ(reader.nextLine(), " 5 ");
  EXPECT_EQ(reader.nextLine(), std::nullopt);
}

TEST(LogReader, CountsWholeRecordsOnly) {
  // The line end given here closes the final line only. Twelve lines are a record with or without
  // it; 23 lines are still one record.
  const struct {
    int lines;
    const char* lastLineEnd;
    std::uint64_t records;
  } cases[] = {{0, "", 0},      {11, "\r\n", 0}, {12, "\r\n", 1}, {12, "", 1},
               {23, "\r\n", 1}, {24, "\r\n", 2}, {24, "\n", 2},   {1200, "\r\n", 100}};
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
      // Reached only if the constructor throws nothing; without it such a case would pass
      // unnoticed.
      ADD_FAILURE() << c.path << " opened";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), c.code) << c.path;
    }
  }
}

// Texts of whole records and pieces of them: plain lines as the simulator writes them, lines
// that only the general reader understands, CR and LF alone, across every buffer boundary.
std::vector<std::string> recordTexts() {
  // Sixteen pieces, to match the `% 16` that picks one below; a piece added here is not used until
  // that number changes with it.
  const char* pieces[] = {
      " 12 ",   "-3 ", " 0 ", "-0 ",  " 007 ", "\t5\t", " 1 2 ",
      "+4",     "- 5", "1e3", "12.5", "",      "x",     " 99999999999999999999 ",
      " 1838 ", "  "};
  const char* ends[] = {"\r\n", "\n", "\r"};
  std::vector<std::string> texts;
  std::uint32_t state = 777;
  for (int text = 0; text < 30; ++text) {
    std::string bytes;
    const int lines = 11 + text * 3;
    for (int line = 0; line < lines; ++line) {
      state = state * 1664525u + 1013904223u;
      // Mostly plain lines with CR LF, as real logs are.
      const bool plain = (state >> 28) < 12;
      // A line is plain for 12 of the 16 values of the top four bits, three times in four. The
      // other choices take lower bits of the same number.
      bytes += plain ? " " + std::to_string((state >> 8) % 5000) + " " : pieces[(state >> 12) % 16];
      bytes += plain ? "\r\n" : ends[(state >> 20) % 3];
    }
    // Every fourth text loses its last byte. A final CR LF becomes a CR and still ends its line; a
    // lone CR or LF is gone, and any text before it becomes a line without an end.
    if (text % 4 == 1) bytes.resize(bytes.size() - 1);
    texts.push_back(bytes);
  }
  return texts;
}

TEST(LogReader, RecordsAreTwelveLinesWithTheirPlainDigits) {
  TempFolder folder;
  int textNumber = 0;
  for (const std::string& bytes : recordTexts()) {
    const std::string path = folder.make("log" + std::to_string(textNumber), bytes);
    const std::vector<std::string> expected = referenceLines(bytes);
    for (const std::size_t size :
         {std::size_t{7}, std::size_t{29}, std::size_t{100}, LogReader::defaultBufferBytes}) {
      LogReader reader(path, size);
      RecordText record;
      std::size_t line = 0;
      while (reader.nextRecord(record)) {
        for (int k = 0; k < linesPerRecord; ++k, ++line) {
          ASSERT_LT(line, expected.size());
          // A record's lines are cut to the buffer as single lines are: with 7 bytes, the line of
          // twenty nines is a blank and six nines.
          const std::string wanted = expected[line].substr(0, size);
          ASSERT_EQ(record.lines[std::size_t(k)], wanted)
              << "text " << textNumber << ", buffer " << size << ", line " << line;
          // The value has to agree with the general reader, whether or not the line came with
          // digits.
          EXPECT_EQ(logLineValue(record, k), readLogLine(wanted)) << wanted;
          if (!record.digits[std::size_t(k)].empty()) {
            // The digits carry no sign: `-3 ` comes as 3 with the negative mark, and the two
            // together must give the line's value.
            EXPECT_EQ(readLogLine(wanted), (record.negative[std::size_t(k)] ? -1 : 1) *
                                               readLogLine(record.digits[std::size_t(k)]))
                << wanted;
          }
        }
      }
      // Integer division first, so a started record is left out: 14 lines give 12, and 11 lines
      // give 0.
      EXPECT_EQ(line, expected.size() / linesPerRecord * linesPerRecord)
          << "text " << textNumber << ", buffer " << size;
      // The attempt that finds no whole record uses up the lines left over, so none remain for
      // nextLine.
      EXPECT_FALSE(reader.nextLine().has_value()) << "text " << textNumber << ", buffer " << size;
    }
    ++textNumber;
  }
}

TEST(LogReader, PlainLinesComeAsTheirDigits) {
  // Leading zeros go, but one digit stays: ` 000 ` gives 0. A line that is not plain has empty
  // digits and no negative mark, even a lone minus. None is longer than 5 characters, so the
  // buffer of 5 cuts none of them.
  const struct {
    const char* line;
    const char* digits;
    bool negative;
  } cases[] = {{" 12 ", "12", false}, {"-3 ", "3", true},    {" 0 ", "0", false},
               {"-0 ", "0", true},    {" 007 ", "7", false}, {"\t5\t", "5", false},
               {" 000 ", "0", false}, {" 1 2 ", "", false},  {"+4", "", false},
               {"- 5", "", false},    {"12.5", "", false},   {"", "", false},
               {"  ", "", false},     {"-", "", false},      {"1e3", "", false}};
  TempFolder folder;
  for (const auto& c : cases) {
    std::string bytes;
    for (int line = 0; line < linesPerRecord; ++line) bytes += std::string(c.line) + "\r\n";
    for (const std::size_t size : {std::size_t{5}, LogReader::defaultBufferBytes}) {
      LogReader reader(folder.make("log", bytes), size);
      RecordText record;
      ASSERT_TRUE(reader.nextRecord(record)) << c.line;
      // The twelfth copy is checked, as with the small buffer it lies well beyond the first 5
      // bytes of the file.
      EXPECT_EQ(record.digits[11], c.digits) << '"' << c.line << "\", buffer " << size;
      EXPECT_EQ(record.negative[11], c.negative) << '"' << c.line << "\", buffer " << size;
    }
  }
}

TEST(LogReader, RecordValuesAreTheStatisticsRecord) {
  TempFolder folder;
  const std::string bytes =
      " 59 \r\n 3 \r\n-10 \r\n 0 \r\n 1838 \r\n 2 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 2.5 \r\n 1 \r\n";
  LogReader reader(folder.make("log", bytes));
  RecordText text;
  ASSERT_TRUE(reader.nextRecord(text));
  StatisticsRecord expected;
  expected.cycleNumber = 59;
  expected.individuals = 3;
  expected.mutationFrequency = -10;
  expected.terrainCounts = {0, 1838, 2, 0, 0, 0, 0, 2};
  expected.species = 1;
  EXPECT_EQ(statisticsRecordOf(text), expected);
  EXPECT_FALSE(reader.nextRecord(text));
}

// Long skips look at the file through mappings of 4 MiB: line ends on both sides of their
// edges, a CR LF split by one, lines that straddle one.
TEST(LogReader, LongSkipsAgreeWithTheLineRuleAcrossMappings) {
  constexpr std::size_t window = std::size_t{1} << 22;
  for (const std::size_t shift : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
    // The letters in front move every later line end by `shift` bytes, so the mapping edges meet
    // the lines at different places.
    std::string bytes(shift, 'a');
    std::uint32_t state = 99;
    // More than two windows, so that a skip to the end has to go on into a third.
    while (bytes.size() < 2 * window + 1000) {
      state = state * 1664525u + 1013904223u;
      bytes += (state >> 24) % 3 == 0 ? "abc\r" : (state >> 24) % 3 == 1 ? "de\r\n" : "f\n";
    }
    // A CR LF split by the first mapping's end, whatever came before.
    bytes[window - 1] = '\r';
    // Bytes 4194303 and 4194304 are set before referenceLines runs, so the expected lines include
    // whatever this changes around them.
    bytes[window] = '\n';
    TempFolder folder;
    const std::string path = folder.make("log", bytes);
    const std::vector<std::string> expected = referenceLines(bytes);
    EXPECT_EQ(countRecords(path), expected.size() / linesPerRecord) << "shift " << shift;
    for (const std::uint64_t skip :
         {std::uint64_t{5000}, std::uint64_t{expected.size() / 2},
          std::uint64_t{expected.size() - 3}, std::uint64_t{expected.size()},
          std::uint64_t{expected.size() + 10}}) {
      LogReader reader(path);
      EXPECT_EQ(reader.skipLines(skip), std::min<std::uint64_t>(skip, expected.size()))
          << "shift " << shift << ", skip " << skip;
      const auto next = reader.nextLine();
      // expected[skip] exists only below the number of lines; from there on the reader must be at
      // its end.
      if (skip < expected.size()) {
        ASSERT_TRUE(next.has_value()) << "shift " << shift << ", skip " << skip;
        EXPECT_EQ(*next, expected[skip]) << "shift " << shift << ", skip " << skip;
      } else {
        EXPECT_FALSE(next.has_value()) << "shift " << shift << ", skip " << skip;
      }
    }
    // Every line end near the mappings' edge, one skip each.
    for (std::uint64_t skip = 0; skip < expected.size(); skip += 1 + skip / 3) {
      // The loop starts at 0, but shorter skips are passed by. From here each skip is about a
      // third longer than the last, so a file of over two million lines needs only a few dozen
      // readers.
      if (skip < 4096) continue;
      LogReader reader(path);
      ASSERT_EQ(reader.skipLines(skip), skip);
      ASSERT_EQ(reader.nextLine(), std::optional<std::string_view>(expected[skip]))
          << "shift " << shift << ", skip " << skip;
    }
  }
}

TEST(LogReader, TextAfterTheLastLineEndCountsAsALineInLongSkips) {
  TempFolder folder;
  std::string bytes;
  for (int line = 0; line < 5000; ++line) bytes += " 1 \r\n";
  bytes += " 2";
  LogReader reader(folder.make("log", bytes));
  // 5000 ended lines and the open ` 2` make 5001, reported although 10000 were asked for.
  EXPECT_EQ(reader.skipLines(10000), 5001u);
}

}  // namespace
}  // namespace tavo
