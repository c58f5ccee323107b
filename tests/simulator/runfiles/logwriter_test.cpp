#include "simulator/runfiles/logwriter.h"
#include "simulator/runfiles/switchedlog.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/failures.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

StatisticsRecord recordOfCycle(double cycle) {
  StatisticsRecord record;
  record.cycleNumber = cycle;
  record.individuals = 3;
  record.terrainCounts[0] = 1840;
  return record;
}

TEST(LogWriter, AddedRecordsWaitForTheFlushAndAWrittenOneGoesOutAtOnce) {
  const struct {
    const char* name;
    LogForm form;
    std::string header;
    std::string (*text)(const StatisticsRecord&);
  } cases[] = {
      {"lines", LogForm::lines, "", statisticsRecordText},
      {"csv", LogForm::csv, csvHeaderLine(),
       [](const StatisticsRecord& r) {
         std::string row;
         appendCsvLine(row, r);
         return row;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TempFolder folder;
    const std::string path = folder.file("stat.log");
    LogWriter log(PosixFile(path, OpenMode::appendCreate), c.form);
    log.add(recordOfCycle(1));
    EXPECT_EQ(testing::fileText(path), "");
    log.write(recordOfCycle(2));
    EXPECT_EQ(testing::fileText(path),
              c.header + c.text(recordOfCycle(1)) + c.text(recordOfCycle(2)));
    log.close();
  }
}

// The interactive program ends on a failed write; closing the log then writes nothing more.
TEST(LogWriter, AWriteThatFailsLeavesNothingForTheClose) {
  LogWriter log(PosixFile("/dev/full", OpenMode::appendCreate));
  EXPECT_THROW(log.write(recordOfCycle(1)), Failure);
  EXPECT_NO_THROW(log.close());
}

// The log as S and the events switch it: on writes to the new file, the one on before is
// closed with all its records, and off twice is off once.
TEST(SwitchedLog, OnClosesTheLogThatWasOnAndOffClosesIt) {
  const testing::TempFolder folder;
  SwitchedLog log;
  log.switchOff();
  EXPECT_FALSE(log.on) << "off while off";
  log.switchOn(LogWriter(PosixFile(folder.file("a.log"), OpenMode::appendCreate)));
  ASSERT_TRUE(log.on);
  log.writer.add(recordOfCycle(1));
  log.switchOn(LogWriter(PosixFile(folder.file("b.log"), OpenMode::appendCreate)));
  EXPECT_TRUE(log.on);
  EXPECT_EQ(log.writer.name(), folder.file("b.log"));
  EXPECT_EQ(testing::fileText(folder.file("a.log")), statisticsRecordText(recordOfCycle(1)))
      << "the log that was on is closed with its records";
  log.writer.add(recordOfCycle(2));
  log.switchOff();
  EXPECT_FALSE(log.on);
  EXPECT_FALSE(log.writer.isOpen());
  EXPECT_EQ(testing::fileText(folder.file("b.log")), statisticsRecordText(recordOfCycle(2)));
  log.switchOff();
  EXPECT_FALSE(log.on);
}

}  // namespace
}  // namespace tavo
