// Which files are statistics logs, in which form, and the records of a CSV of the log's
// columns.

#include "plotter/recordreader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shared/statisticsrecord.h"
#include "tests/plotter/plottesting.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::TempFolder;

// Ends in a single LF: the cases below put rows straight after it, and cut off that last character
// to add a column or a CR LF.
const std::string header = csvHeaderLine();

// The start of a status file: record 1, a gene record's length word 20 and its 20 bytes.
std::string statusFileStart() {
  std::string bytes = "\x14";
  // The NULs are appended by count, since a string built from a literal stops at its first NUL.
  // They bring the text to 128 bytes, before 126 digits: 254 bytes in all, with no line end among
  // them.
  bytes += std::string(1, '\0');
  bytes += std::string(126, '\0');
  return bytes + std::string(126, '1');
}

TEST(LogForm, TheStartTellsTheFormOrThatItIsNone) {
  using enum LogForm;
  const struct {
    const char* name;
    std::string start;
    // True when `start` is the entire file, false when the read stopped before the file's end. A
    // last line without its line end is complete in the first case and perhaps cut in the second.
    // The first 20 bytes of the header pass as a CSV either way, and 60 digits are refused either
    // way.
    bool whole;
    // std::nullopt means neither form. An empty file is not such a case: it counts as a log of
    // number lines.
    std::optional<LogForm> form;
  } cases[] = {
      {"an empty file", "", true, numberLines},
      {"a log", testing::logOf({{2, testing::allValues(7)}}), true, numberLines},
      {"a log of LF lines", " 2 \n 3 \n", true, numberLines},
      {"a log's first line cut short by the read", " 12345", false, numberLines},
      {"a log's only line, without its line end", " 12 ", true, numberLines},
      {"a log whose later lines the log's rule reads as 0", " 5 \r\nx\r\n\r\n", true, numberLines},
      {"the CSV of tavo batch", header + "2,3,10,0,1838,2,0,0,0,0,0,1\n", true, csv},
      {"a CSV of no rows", header, true, csv},
      {"a CSV of CR LF lines", header.substr(0, header.size() - 1) + "\r\n", true, csv},
      {"a CSV cut inside its header", header.substr(0, 20), true, csv},
      {"the CSV's start, cut by the read", header.substr(0, 20), false, csv},
      {"a header with another column", header.substr(0, header.size() - 1) + ",extra\n", true,
       std::nullopt},
      {"a CSV of other columns", "id,ancestor_list,origin_time\n1,[none],0\n", true, std::nullopt},
      {"a status file", statusFileStart(), false, std::nullopt},
      {"an events file", "0:1:end mutation 5\n", true, std::nullopt},
      {"a word", "hello\n", true, std::nullopt},
      {"an empty first line", "\r\n 5 \r\n", true, std::nullopt},
      {"a first line longer than a number", std::string(60, '1') + "\r\n", true, std::nullopt},
      {"a long first line cut by the read", std::string(60, '1'), false, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(logFormOf(c.start, c.whole), c.form) << c.name;
}

// The records a reader gives out, as CSV lines; "refused" where it finds no statistics log.
std::vector<std::string> recordsOf(const std::string& path) {
  std::vector<std::string> lines;
  try {
    // The constructor and the reads share one try: a file refused at once gives the refusal alone,
    // one refused later keeps the records read before it.
    RecordReader reader(path);
    RecordText record;
    while (reader.nextRecord(record)) {
      std::string line;
      appendCsvLine(line, statisticsRecordOf(record));
      lines.push_back(line);
    }
  } catch (const NotAStatisticsLog& refused) {
    lines.push_back("refused " + refused.file);
  }
  return lines;
}

// An unfinished last row is dropped in silence while it could still be the beginning of a good
// one: after `2,3,1` or `2,3,10,` the records just end. `2,3,ten` cannot become a good row, so it
// is refused even there, as is a row with its line end that has eleven or thirteen numbers.
TEST(RecordReader, ACsvRowIsARecordOfTwelveWholeNumbers) {
  const std::string row = "2,3,10,0,1838,2,0,0,0,0,0,1";
  const struct {
    const char* name;
    std::string rows;
    std::vector<std::string> records;
  } cases[] = {
      {"rows", row + "\n-4,0,-7,1,2,3,4,5,6,7,8,9\n", {row + "\n", "-4,0,-7,1,2,3,4,5,6,7,8,9\n"}},
      {"CR LF rows", row + "\r\n" + row + "\r\n", {row + "\n", row + "\n"}},
      {"a last row without its line end", row + "\n" + row, {row + "\n", row + "\n"}},
      {"a last row cut short", row + "\n2,3,1", {row + "\n"}},
      {"a last row cut after a comma", row + "\n2,3,10,", {row + "\n"}},
      {"a last row with a word", row + "\n2,3,ten", {row + "\n", "refused"}},
      {"no rows", "", {}},
      {"a row of eleven numbers", "2,3,10,0,1838,2,0,0,0,0,0\n" + row + "\n", {"refused"}},
      {"a row of thirteen numbers", row + ",5\n", {"refused"}},
      {"a row with a word",
       row + "\n2,3,ten,0,1838,2,0,0,0,0,0,1\n" + row + "\n",
       {row + "\n", "refused"}},
      {"a row with an empty field", "2,3,,0,1838,2,0,0,0,0,0,1\n" + row + "\n", {"refused"}},
      {"an empty row between", row + "\n\n" + row + "\n", {row + "\n", "refused"}},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    const std::string path = folder.make("run.csv", header + c.rows);
    std::vector<std::string> wanted = c.records;
    // A refusal names the file, whose path is known only once it is made, so the table holds the
    // bare word and the path is added here. The test for empty comes first because back() on an
    // empty vector, as in the case of no rows, is undefined.
    if (!wanted.empty() && wanted.back() == "refused") wanted.back() += " " + path;
    EXPECT_EQ(recordsOf(path), wanted) << c.name;
  }
}

TEST(RecordReader, RecordsArePassedOverInEitherForm) {
  std::vector<testing::LogRecord> records;
  // Ten records, cycles 2 to 11, each filled with three times its cycle, so that a value tells
  // which record it came from: 15 belongs to cycle 5.
  for (int cycle = 2; cycle < 12; ++cycle)
    records.push_back({double(cycle), testing::allValues(cycle * 3)});
  TempFolder folder;
  const std::string log = folder.make("run.log", testing::logOf(records));
  std::string rows = header;
  for (const testing::LogRecord& record : records) {
    // The cycle is a double: without the cast std::to_string would write 2.000000, which is no
    // whole number.
    rows += std::to_string(int(record.cycle));
    for (const int value : record.values) rows += "," + std::to_string(value);
    rows += "\n";
  }
  const std::string table = folder.make("run.csv", rows);
  for (const std::string& path : {log, table}) {
    RecordReader reader(path);
    EXPECT_EQ(reader.skipRecords(3), 3U) << path;
    // Taken after three records and before the fourth, so seek leads back to cycle 5.
    const LogPosition place = reader.position();
    RecordText record;
    ASSERT_TRUE(reader.nextRecord(record)) << path;
    EXPECT_EQ(logLineValue(record, 0), 5) << path;
    EXPECT_EQ(logLineValue(record, 11), 15) << path;
    // Three of the ten were skipped and one was read, so a skip of 100 passes the six that are
    // left and reports 6. The seek that follows therefore starts from the end of the file.
    EXPECT_EQ(reader.skipRecords(100), 6U) << path;
    ASSERT_TRUE(reader.seek(place)) << path;
    ASSERT_TRUE(reader.nextRecord(record)) << path;
    EXPECT_EQ(logLineValue(record, 0), 5) << path;
  }
  EXPECT_EQ(recordsOf(log), recordsOf(table));
}

}  // namespace
}  // namespace tavo
