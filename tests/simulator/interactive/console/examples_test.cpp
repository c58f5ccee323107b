// The sample files in examples/ are what the guide to a first experiment says they are.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shared/numbers.h"
#include "tests/simulator/interactive/console/consoletest.h"
#include "tests/support/loglines.h"

namespace tavo::testing {
namespace {

// Reads from the source tree by full path, so these tests need no current folder of their own.
std::string example(const std::string& name) {
  return fileText(std::string(TAVO_SOURCE_DIR) + "/examples/" + name);
}

TEST(Examples, CellFilesHoldTwentyGenes) {
  for (const char* name : {"gress.cel", "vandrer.cel", "seiglivet.cel"}) {
    const std::string genes = example(name);
    ASSERT_EQ(genes.size(), 20u) << name;
    int tolerated = 0;
    // The first eight genes belong to terrains 0 to 7 in that order; a cell with zeros in all of
    // them would fail here.
    for (int k = 0; k < 8; ++k) tolerated += genes[k] != 0;
    EXPECT_GT(tolerated, 0) << name << " can live on some terrain";
  }
  // The grass lives on the start-up map of terrain 1; the wanderer on every terrain.
  EXPECT_NE(example("gress.cel")[1], 0);
  // The comparison covers all eight terrain genes, each with the value 2.
  EXPECT_EQ(example("vandrer.cel").substr(0, 8), std::string(8, '\x02'));
}

TEST(Examples, MapFilesAreBareTerrainDigits) {
  for (const char* name : {"variert.kart", "liten.kart"}) {
    const std::string map = example(name);
    // 23 rows of 80 digits, with no line ends between or after them.
    ASSERT_EQ(map.size(), 1840u) << name;
    EXPECT_EQ(map.find_first_not_of("01234567"), std::string::npos) << name;
  }
  // Only this map has to show all eight terrains; the other may leave some out.
  const std::string varied = example("variert.kart");
  for (const char digit : std::string("01234567")) {
    EXPECT_NE(varied.find(digit), std::string::npos) << "the varied map has terrain " << digit;
  }
}

TEST(Examples, TheLogHoldsWholeRecordsOfConsecutiveCycles) {
  const std::string log = example("eksempel.log");
  const std::optional<std::vector<std::string>> split = logLines(log);
  ASSERT_TRUE(split.has_value()) << "the log ends with CR LF";
  const std::vector<std::string>& lines = *split;
  // At least 24 records of twelve lines each.
  ASSERT_GE(lines.size(), 24u * 12u);
  ASSERT_EQ(lines.size() % 12, 0u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double value = readLogLine(lines[i]);
    // Writing the value again must give the same text, so a line with other blanks or another
    // spelling of the number fails even if it reads correctly.
    EXPECT_EQ(lines[i], numberText(value)) << "line " << i + 1;
    if (i % 12 == 0) {
      const std::size_t record = i / 12;
      // The first record carries cycle 2, so line index 12, record 1, must hold 3.
      EXPECT_EQ(value, 2.0 + double(record)) << "cycle number of record " << record + 1;
    }
    if (i % 12 == 2) {
      // The third line of each record; the rate stays at 10 throughout the log.
      EXPECT_EQ(value, 10.0) << "mutation frequency, line " << i + 1;
    }
  }
}

}  // namespace
}  // namespace tavo::testing
