#include "simulator/core/world.h"

#include "shared/failures.h"

namespace tavo {

int terrainValue(const std::string& map, int position) {
  if (position < 1 || std::size_t(position) > map.size()) return 0;
  const char terrain = map[std::size_t(position - 1)];
  return terrain >= '0' && terrain <= '9' ? terrain - '0' : 0;
}

int geneSumOf(const std::uint8_t* genes) {
  int sum = 0;
  for (int k = 0; k < geneCount; ++k) {
    sum += genes[k];
    if (sum > 255) sum -= 255;
  }
  return sum;
}

int geneSum(World& world, int position) {
  const GeneStore& current = world.currentGeneration;
  const int stored = current.storedLength(position);
  if (stored < geneCount) {
    // A record too short for its genes cannot come from this program.
    if (world.seam.shortRecord) world.seam.shortRecord(stored + 1);
    throw Failure(failure::illegalFunctionCall);
  }
  return geneSumOf(current.genes(position));
}

std::int16_t countIndividuals(World& world) {
  std::int16_t count = 0;
  for (int position = 1; position <= positionCount; ++position) count += geneSum(world, position) > 0;
  return count;
}

void openGeneDatabase(World& world) {
  // The current generation first: its lock keeps a second simulator from touching either file.
  world.currentGeneration = GeneStore::openFile(currentGenerationFile, FileLock::exclusive);
  world.nextGeneration = GeneStore::openFile(nextGenerationFile, FileLock::none);
}

void useMemoryDatabase(World& world) {
  world.currentGeneration = GeneStore::inMemory();
  world.nextGeneration = GeneStore::inMemory();
  clearGeneDatabase(world);
}

// Both files hold the same empty world; record 1841 is written once here and never again.
void clearGeneDatabase(World& world) {
  for (int record = 1; record <= databaseRecords; ++record) {
    world.currentGeneration.write(record, GeneRecord{});
    world.nextGeneration.write(record, GeneRecord{});
  }
}

}  // namespace tavo
