/*
 * Checks scanFrame, which sends the cells where the model differs from what is shown and copies
 * them into the shown picture. A budget limits how many map cells go out per call, and the scan
 * object remembers where to go on. The tests therefore call it repeatedly with the same shown
 * cells and scan, until the two pictures are equal.
 */
#include "shared/console/framescan.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavo {
namespace {

// Indexes 0 to 1839 fall under the budget; 1840 to 1999 are the rows below the map.
constexpr std::size_t mapCells = 1840;

ScreenCells withChanges(const std::vector<std::size_t>& indexes) {
  ScreenCells cells{};
  for (const std::size_t index : indexes) cells[index].character = 'x';
  return cells;
}

// Runs one frame and gives the indexes in the order sent. The caller must keep `shown` and `scan`
// between calls, as they carry the progress.
std::vector<std::size_t> sent(const ScreenCells& model, ScreenCells& shown, FrameScan& scan,
                              int budget, bool& complete) {
  std::vector<std::size_t> indexes;
  complete = scanFrame(model, shown, scan, mapCells, budget, false, [&](std::size_t i) { indexes.push_back(i); });
  return indexes;
}

TEST(FrameScan, SendsOnlyTheChangedCellsAndIsCompleteWithinItsBudget) {
  const ScreenCells model = withChanges({3, 1839, 1999});
  ScreenCells shown{};
  FrameScan scan;
  bool complete = false;
  EXPECT_EQ(sent(model, shown, scan, 100, complete), (std::vector<std::size_t>{3, 1839, 1999}));
  EXPECT_TRUE(complete);
  EXPECT_EQ(shown, model);
  EXPECT_TRUE(sent(model, shown, scan, 100, complete).empty()) << "nothing changed since";
  EXPECT_TRUE(complete);
}

TEST(FrameScan, ABudgetSpreadsTheChangesOverFramesGoingOnWhereItStopped) {
  const ScreenCells model = withChanges({10, 20, 30, 40, 50});
  ScreenCells shown{};
  FrameScan scan;
  bool complete = true;
  EXPECT_EQ(sent(model, shown, scan, 2, complete), (std::vector<std::size_t>{10, 20}));
  EXPECT_FALSE(complete);
  EXPECT_EQ(sent(model, shown, scan, 2, complete), (std::vector<std::size_t>{30, 40}));
  EXPECT_FALSE(complete);
  // Five changes at two per frame take three frames; the last has budget to spare and so can
  // report completion.
  EXPECT_EQ(sent(model, shown, scan, 2, complete), (std::vector<std::size_t>{50}));
  EXPECT_TRUE(complete);
  EXPECT_EQ(shown, model);
}

TEST(FrameScan, TheRowsBelowTheMapAreSentWholeWhateverTheBudget) {
  const ScreenCells model = withChanges({10, 20, 1840, 1900, 1999});
  ScreenCells shown{};
  FrameScan scan;
  bool complete = true;
  // Cell 10 uses up the budget of 1, yet the three cells below the map go out too; only 20 is left
  // for the next frame.
  EXPECT_EQ(sent(model, shown, scan, 1, complete), (std::vector<std::size_t>{10, 1840, 1900, 1999}));
  EXPECT_FALSE(complete);
  EXPECT_EQ(sent(model, shown, scan, 1, complete), (std::vector<std::size_t>{20}));
  EXPECT_TRUE(sent(model, shown, scan, 1, complete).empty());
  EXPECT_TRUE(complete) << "the scan has been round the map";
  EXPECT_EQ(shown, model);
}

TEST(FrameScan, ACellChangedAgainBehindTheScanWaitsForTheNextRound) {
  ScreenCells model = withChanges({100, 200});
  ScreenCells shown{};
  FrameScan scan;
  bool complete = true;
  EXPECT_EQ(sent(model, shown, scan, 1, complete), (std::vector<std::size_t>{100}));
  model[5].character = 'y';  // behind the scan, which goes on from 101
  EXPECT_EQ(sent(model, shown, scan, 1, complete), (std::vector<std::size_t>{200}));
  // Having passed 200, the scan wraps round to the start and finds cell 5.
  EXPECT_EQ(sent(model, shown, scan, 1, complete), (std::vector<std::size_t>{5}));
  EXPECT_EQ(shown, model);
}

TEST(FrameScan, EverythingSendsEveryCell) {
  const ScreenCells model{};
  ScreenCells shown{};
  FrameScan scan;
  int count = 0;
  // The pictures are equal here, so only the flag makes all 2000 cells go out.
  EXPECT_TRUE(scanFrame(model, shown, scan, mapCells, 2000, true, [&](std::size_t) { ++count; }));
  EXPECT_EQ(count, 2000);
}

}  // namespace
}  // namespace tavo
