#include "simulator/core/census.h"

#include <cstring>
#include <string>

#include "shared/failures.h"

namespace tavo {

namespace {

// A pass over exactly 1840 characters, which the compiler counts many at a time. Class 0 takes
// the digit 0 and every character that is no digit.
int countInClass(const char* terrain, int k) {
  int count = 0;
  if (k == 0) {
    for (int n = 0; n < positionCount; ++n) {
      const auto digit = static_cast<unsigned char>(terrain[n] - '0');
      count += digit == 0 || digit > 9;
    }
    return count;
  }
  for (int n = 0; n < positionCount; ++n)
    count += static_cast<unsigned char>(terrain[n] - '0') == k;
  return count;
}

}  // namespace

float CountTerrainClass(const World& world, int k) {
  if (world.map.size() >= std::size_t{positionCount})
    return float(countInClass(world.map.data(), k));
  // Positions past the end of a shorter map count in class 0, as "0" does.
  std::string padded = world.map;
  padded.resize(positionCount, '0');
  return float(countInClass(padded.data(), k));
}

void refreshSpecies(World& world) {
  // The genes are read in place below, which a closed database does not have.
  if (!world.currentGeneration.isOpen()) throw Failure(failure::badFileNameOrNumber);
  world.speciesTally.clear();
  for (int position = 1; position <= positionCount; ++position) {
    // Every record the program writes holds 20 genes, and the count of individuals before the
    // census has checked each length word, so the genes are compared where they lie.
    const RecordWords words = wordsOf(world.currentGeneration.genes(position));
    if (!words.empty()) world.speciesTally.add(words);
  }
  world.speciesVersion = world.currentGeneration.version();
}

std::int16_t CountSpecies(World& world) {
  if (world.speciesVersion != world.currentGeneration.version()) refreshSpecies(world);
  world.speciesCount = static_cast<std::int16_t>(world.speciesTally.species());
  return world.speciesCount;
}

}  // namespace tavo
