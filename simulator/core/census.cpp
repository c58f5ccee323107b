#include "simulator/core/census.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "shared/failures.h"

namespace tavo {

namespace {

// The terrain is counted in blocks of a fixed number of characters, few enough for a byte's
// count, which the compiler compares and adds many at a time.
constexpr std::size_t countedBlock = 240;

// How many of a block's characters are each of the digits 1 to 9, added to `digits`.
void countBlockDigits(const char* block, std::array<int, 10>& digits) {
  for (int digit = 1; digit <= 9; ++digit) {
    // Compared as characters: a comparison of widened integers takes four times the work.
    const char wanted = static_cast<char>('0' + digit);
    std::uint8_t count = 0;
    for (std::size_t k = 0; k < countedBlock; ++k)
      count = static_cast<std::uint8_t>(count + (block[k] == wanted));
    digits[std::size_t(digit)] += count;
  }
}

}  // namespace

std::array<float, terrainClasses> terrainCounts(const World& world) {
  // Positions past the end of a shorter map count in class 0, as "0" does; characters past the
  // world's positions are not counted.
  const std::size_t positions = std::size_t(world.size.positions());
  const std::size_t counted = std::min(world.map.size(), positions);
  std::array<int, 10> digits{};
  std::size_t at = 0;
  for (; at + countedBlock <= counted; at += countedBlock)
    countBlockDigits(world.map.data() + at, digits);
  std::array<char, countedBlock> rest;
  rest.fill('0');
  std::memcpy(rest.data(), world.map.data() + at, counted - at);
  countBlockDigits(rest.data(), digits);
  // Class 0 takes the digit 0 and every character that is no digit: what the other classes and
  // the digits 8 and 9, which have no class, leave.
  std::array<float, terrainClasses> counts{};
  int others = digits[8] + digits[9];
  for (int k = 1; k < terrainClasses; ++k) {
    counts[std::size_t(k)] = float(digits[std::size_t(k)]);
    others += digits[std::size_t(k)];
  }
  counts[0] = float(std::int64_t(positions) - others);
  return counts;
}

void refreshSpecies(World& world) {
  // The genes are read in place below, which a closed database does not have.
  if (!world.currentGeneration.isOpen()) throw Failure(failure::badFileNameOrNumber);
  world.speciesTally.clear();
  for (int position = 1; position <= world.size.positions(); ++position) {
    // Every record the program writes holds 20 genes, and the count of individuals before the
    // census has checked each length word, so the genes are compared where they lie.
    const RecordWords words = wordsOf(world.currentGeneration.genes(position));
    if (!words.empty()) world.speciesTally.add(words);
  }
  world.speciesVersion = world.currentGeneration.version();
}

std::int32_t CountSpecies(World& world) {
  world.speciesAsked = true;
  return countSpeciesOnce(world);
}

std::int32_t countSpeciesOnce(World& world) {
  if (world.speciesVersion != world.currentGeneration.version()) refreshSpecies(world);
  world.speciesCount = world.speciesTally.species();
  return world.speciesCount;
}

}  // namespace tavo
