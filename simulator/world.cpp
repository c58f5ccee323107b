#include "simulator/world.h"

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

void openGeneDatabase(World& world) {
  // The current generation first: its lock keeps a second simulator from touching either file.
  world.currentGeneration = GeneStore::openFile(currentGenerationFile, FileLock::exclusive);
  world.nextGeneration = GeneStore::openFile(nextGenerationFile, FileLock::none);
}

}  // namespace tavo
