/*
 * Checks that a cell file holds one raw byte per gene, both ways. The writing tests hand
 * writeCellFile a callback that gives the byte for a gene number, then compare the file's bytes;
 * the reading tests put bytes in a file and compare the record of 20 that comes back. Both readers
 * must agree on a file that exists and differ on a missing one. The last test joins the two halves
 * through one file.
 */
#include "shared/cellfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "shared/failures.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::TempFolder;

using namespace std::string_literals;

std::string recordText(const GeneRecord& record) { return {record.begin(), record.end()}; }

TEST(WriteCellFile, OneRawBytePerGene) {
  TempFolder folder;
  const std::string name = folder.make("cell", std::string(40, 'x'));  // replaced, not kept
  std::string requested;
  writeCellFile(name, [&](int gene) {
    // Keeps the order of the calls as well as their number: genes must be asked for once each,
    // from 1 up to geneCount.
    requested += static_cast<char>(gene);
    return static_cast<std::uint8_t>(gene);
  });
  std::string expected;
  for (int gene = 1; gene <= geneCount; ++gene) expected += static_cast<char>(gene);
  EXPECT_EQ(requested, expected);
  EXPECT_EQ(TempFolder::contents(name), expected);
}

TEST(WriteCellFile, StopsWithTheGenesAcceptedSoFar) {
  TempFolder folder;
  const struct {
    const char* what;
    int failingGene;
    std::string bytes;
  } cases[] = {
      {"fails at gene 4", 4, "\x0A\x0D\x1A"},
      {"fails at gene 1", 1, ""},
  };
  for (const auto& testCase : cases) {
    const std::string name = folder.make("cell", "old content of the file");
    const std::uint8_t values[] = {10, 13, 26};
    EXPECT_THROW(writeCellFile(name,
                               [&](int gene) {
                                 // The throw comes before the lookup, which keeps the index inside
                                 // the three values when gene 4 is asked for.
                                 if (gene == testCase.failingGene) throw Failure(5);
                                 return values[gene - 1];
                               }),
                 Failure)
        << testCase.what;
    EXPECT_EQ(TempFolder::contents(name), testCase.bytes) << testCase.what;
  }
}

TEST(WriteCellFile, EmptyNameCreatesNothing) {
  TempFolder folder;
  int asked = 0;
  try {
    writeCellFile("", [&](int) { return static_cast<std::uint8_t>(++asked); });
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::badFileNameOrNumber);
  }
  // The name is refused before the callback runs even once.
  EXPECT_EQ(asked, 0);
}

TEST(LoadCellRecord, ZerosPastTheEnd) {
  TempFolder folder;
  const struct {
    const char* what;
    std::string bytes;
    std::string record;
  } cases[] = {
      {"seven bytes", "\x01\x02\x03\x04\x05\x06\x07",
       "\x01\x02\x03\x04\x05\x06\x07" + std::string(13, '\0')},
      {"Ctrl-Z is a gene", "\x01\x02\x03\x04\x1A", "\x01\x02\x03\x04\x1A" + std::string(15, '\0')},
      {"CR LF are genes", "\r\n\xFF", "\r\n\xFF" + std::string(17, '\0')},
      {"longer file", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST"},
      {"all zero", std::string(20, '\0'), std::string(20, '\0')},
      {"empty file", "", std::string(20, '\0')},
  };
  // A short file is filled up with zeros, 7 bytes and 13 zeros making 20, and a long one is cut,
  // so 26 letters end at T.
  for (const auto& testCase : cases) {
    const std::string cell = folder.make("cell", testCase.bytes);
    EXPECT_EQ(recordText(loadCellRecord(cell)), testCase.record) << testCase.what;
    EXPECT_EQ(recordText(readCellFile(cell)), testCase.record) << testCase.what;
  }
}

TEST(LoadCellRecord, MissingNameIsCreatedEmpty) {
  TempFolder folder;
  const std::string name = folder.file("new");
  EXPECT_EQ(recordText(loadCellRecord(name)), std::string(20, '\0'));
  ASSERT_TRUE(std::filesystem::exists(name));
  EXPECT_EQ(std::filesystem::file_size(name), 0u);
}

TEST(ReadCellFile, AMissingFileIsAFailureAndStaysMissing) {
  TempFolder folder;
  const std::string name = folder.file("missing.cel");
  try {
    readCellFile(name);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), failure::fileNotFound);
  }
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(CellFiles, DesignerWritesWhatTheSimulatorReads) {
  TempFolder folder;
  const std::string name = folder.file("cell");
  writeCellFile(name,
                [](int gene) { return static_cast<std::uint8_t>(gene == 5 ? 26 : 200 + gene); });
  // Gene numbers start at 1 and record indexes at 0: gene 5 is record[4] with 26, gene 20 is
  // record[19] with 220.
  const GeneRecord record = loadCellRecord(name);
  EXPECT_EQ(record[4], 26);
  EXPECT_EQ(record[0], 201);
  EXPECT_EQ(record[19], 220);
}

}  // namespace
}  // namespace tavo
