// What the terminal is offered while cycles run: one picture per cycle, taken where the map of
// that cycle is whole. Each picture's map must hold exactly the individuals that the status line
// of the next cycle counts: a picture mixed from two cycles would not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/cellfile.h"
#include "simulator/interactive/cycle.h"
#include "tests/simulator/worldfixture.h"

namespace tavo {
namespace {

struct Picture {
  int cycle = 0;    // the number on row 24
  int counted = 0;  // the individuals row 24 shows
  int letters = 0;  // cell letters on rows 1 to 23
};

Picture pictureOf(const TextScreen& screen) {
  Picture picture;
  const std::string status = screen.rowText(24);
  picture.cycle = std::atoi(status.c_str() + std::string("Syklus nr.").size());
  picture.counted =
      std::atoi(status.c_str() + status.find("individer:") + std::string("individer:").size());
  for (int row = 1; row <= 23; ++row) {
    const std::string text = screen.rowText(row);
    picture.letters += static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return c >= 'Q' && c <= 'Z'; }));
  }
  return picture;
}

TEST(Frames, EveryPictureOfTheFirstGrowthIsOneWholeCycle) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  Simulator sim;
  testing::useMemoryDatabase(sim);
  const GeneRecord grass = loadCellRecord(std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel");
  testing::putCell(sim.world, classicSize.positionAt(12, 40), grass);
  sim.world.random = RandomSource::seeded(12);
  sim.world.cycleNumber = 1;
  std::vector<Picture> pictures;
  sim.screen.frames.pump = [&] { pictures.push_back(pictureOf(sim.screen)); };
  for (int cycle = 0; cycle < 300; ++cycle) runCycle(sim);

  ASSERT_EQ(pictures.size(), 300u) << "one picture a cycle";
  for (std::size_t k = 0; k + 1 < pictures.size(); ++k) {
    EXPECT_EQ(pictures[k].cycle, static_cast<int>(k) + 1);
    EXPECT_EQ(pictures[k].letters, pictures[k + 1].counted) << "the map of cycle " << k + 1;
  }
  EXPECT_GT(pictures.back().letters, 1000) << "the grass grew";
}

}  // namespace
}  // namespace tavo
