#include "simulator/core/census.h"

#include <array>
#include <cstring>
#include <string>

#include "shared/failures.h"

namespace tavo {

namespace {

// How many of a row's characters are each of the digits 1 to 9, added to `digits`: a fixed
// number of characters a count, few enough for a byte, which the compiler compares and adds
// many at a time.
void countRowDigits(const char* row, std::array<int, 10>& digits) {
  static_assert(classicColumns < 256);
  for (int digit = 1; digit <= 9; ++digit) {
    // Compared as characters: a comparison of widened integers takes four times the work.
    const char wanted = static_cast<char>('0' + digit);
    std::uint8_t count = 0;
    for (int k = 0; k < classicColumns; ++k)
      count = static_cast<std::uint8_t>(count + (row[k] == wanted));
    digits[std::size_t(digit)] += count;
  }
}

}  // namespace

std::array<float, terrainClasses> terrainCounts(const World& world) {
  const char* terrain = world.map.data();
  // Positions past the end of a shorter map count in class 0, as "0" does.
  std::string padded;
  if (world.map.size() < std::size_t{classicPositions}) {
    padded = world.map;
    padded.resize(classicPositions, '0');
    terrain = padded.data();
  }
  std::array<int, 10> digits{};
  for (int row = 1; row <= classicRows; ++row)
    countRowDigits(terrain + classicSize.positionAt(row, 1) - 1, digits);
  // Class 0 takes the digit 0 and every character that is no digit: what the other classes and
  // the digits 8 and 9, which have no class, leave.
  std::array<float, terrainClasses> counts{};
  int others = digits[8] + digits[9];
  for (int k = 1; k < terrainClasses; ++k) {
    counts[std::size_t(k)] = float(digits[std::size_t(k)]);
    others += digits[std::size_t(k)];
  }
  counts[0] = float(classicPositions - others);
  return counts;
}

void refreshSpecies(World& world) {
  // The genes are read in place below, which a closed database does not have.
  if (!world.currentGeneration.isOpen()) throw Failure(failure::badFileNameOrNumber);
  world.speciesTally.clear();
  for (int position = 1; position <= classicPositions; ++position) {
    // Every record the program writes holds 20 genes, and the count of individuals before the
    // census has checked each length word, so the genes are compared where they lie.
    const RecordWords words = wordsOf(world.currentGeneration.genes(position));
    if (!words.empty()) world.speciesTally.add(words);
  }
  world.speciesVersion = world.currentGeneration.version();
}

std::int16_t CountSpecies(World& world) {
  world.speciesAsked = true;
  return countSpeciesOnce(world);
}

std::int16_t countSpeciesOnce(World& world) {
  if (world.speciesVersion != world.currentGeneration.version()) refreshSpecies(world);
  world.speciesCount = static_cast<std::int16_t>(world.speciesTally.species());
  return world.speciesCount;
}

}  // namespace tavo
