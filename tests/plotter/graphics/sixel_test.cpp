// The sixel stream: the 16 PC colours as its registers, and every pixel back as it went in.

#include "plotter/graphics/sixel.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "tests/plotter/graphics/sixeldecoder.h"
#include "tests/support/testseed.h"

namespace tavo {
namespace {

// The percentage is part * 100 / 255, rounded: 0x01 is 0.39 and gives 0, 0x02 is 0.78 and gives 1.
TEST(Sixel, ColourPartsGoToTheNearestPercent) {
  const struct {
    int part;
    int percent;
  } cases[] = {{0x00, 0},  {0x01, 0},  {0x02, 1},   {0x55, 33}, {0x7F, 50},
               {0x80, 50}, {0xAA, 67}, {0xFE, 100}, {0xFF, 100}};
  for (const auto& c : cases)
    EXPECT_EQ(sixelPercent(static_cast<std::uint8_t>(c.part)), c.percent) << "part " << c.part;
}

TEST(Sixel, TheRegistersAreTheSixteenPcColours) {
  const std::array<std::array<int, 3>, 16> expected = {{
      {0, 0, 0},
      {0, 0, 67},
      {0, 67, 0},
      {0, 67, 67},
      {67, 0, 0},
      {67, 0, 67},
      {67, 33, 0},
      {67, 67, 67},
      {33, 33, 33},
      {33, 33, 100},
      {33, 100, 33},
      {33, 100, 100},
      {100, 33, 33},
      {100, 33, 100},
      {100, 100, 33},
      {100, 100, 100},
  }};
  // One pixel of colour 4 is enough, since all 16 registers must be defined whichever colours the
  // picture uses.
  const testing::SixelPicture picture = testing::decodeSixel(sixelText({4}, 1, 1));
  ASSERT_TRUE(picture.found);
  ASSERT_EQ(picture.registers.size(), 16U);
  for (int n = 0; n < 16; ++n) EXPECT_EQ(picture.registers.at(n), expected[std::size_t(n)]) << n;
}

// Pictures of runs of random colours and lengths, so that repeats, blank stretches and bands
// cut short at the bottom all occur.
TEST(Sixel, EveryPixelComesBackInItsColour) {
  const std::uint64_t seed = testing::freshTestSeed();
  // Puts the seed's text into each failure message below.
  SCOPED_TRACE(testing::seedText(seed));
  std::mt19937_64 random(seed);
  // Bands are six rows high: 13 rows make two bands and one row over, 350 make 58 bands and two
  // rows, and 641 x 6 is exactly one band.
  const std::array<std::array<int, 2>, 5> sizes = {{{1, 1}, {7, 13}, {640, 350}, {641, 6}, {3, 5}}};
  for (const auto& [width, height] : sizes) {
    std::vector<std::uint8_t> colours;
    while (colours.size() < std::size_t(width) * std::size_t(height)) {
      const auto colour = static_cast<std::uint8_t>(random() % 16);
      colours.insert(colours.end(), random() % 12 + 1, colour);
    }
    // The last run may overshoot the picture by up to 11 pixels.
    colours.resize(std::size_t(width) * std::size_t(height));
    const testing::SixelPicture picture = testing::decodeSixel(sixelText(colours, width, height));
    ASSERT_TRUE(picture.found);
    // The size has to match before the loop below may index the decoded pixels.
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    int wrong = 0;
    // An unpainted pixel decodes as -1 and counts as wrong, so colour 0 has to be painted too.
    // Counting gives one message instead of up to 224000.
    for (std::size_t at = 0; at < colours.size(); ++at) wrong += picture.pixels[at] != colours[at];
    EXPECT_EQ(wrong, 0) << width << " x " << height;
  }
}

}  // namespace
}  // namespace tavo
