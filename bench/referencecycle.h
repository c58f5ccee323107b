#pragma once
// The reference cycle: the rules of the world's cycle read as plainly as they are written, for
// clarity and not for speed. Plain arrays of the gene records of both generations, the terrain
// and the energy bytes, one a position of a world of any size; a gene sum computed afresh
// wherever the rules use one; no screen, no files, no census. The draws come from the program's own
// random sources, with its range mapping and its order of draws (a child is built only when its
// parent has a free neighbour), so that from the same world and the same seed the program's cycle
// must give this cycle's world, byte for byte.
//
// It is a yardstick: the benchmarks give every cycle rate as a ratio to it, and a test holds the
// program's cycle to it. It changes only when a rule is found to be read wrongly.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/cellfile.h"
#include "shared/random.h"

namespace tavo {
struct SavedWorld;
}

namespace tavo::reference {

// A world of `rowCount` x `columnCount` positions, numbered 1 to rows x columns row by row: no
// cells, terrain 1 everywhere, every energy 255. The map, the energies and the records are the
// caller's to change before the first cycle.
struct ReferenceWorld {
  ReferenceWorld(int rowCount, int columnCount);

  int rows;
  int columns;
  std::vector<GeneRecord> currentGeneration;  // position n at index n - 1
  std::vector<GeneRecord> nextGeneration;
  std::string map;      // the terrain in force, character n for position n
  std::string nextMap;  // the terrain being built during a cycle
  std::vector<std::uint8_t> energy;
  std::int16_t mutationFrequency = 10;
  double cycleNumber = 1;  // the number of the cycle that runs next
  RandomSource random;
};

// The world of a (classic) status file, drawing from `random` (a saved generator is not taken: the
// caller chooses the draws). A cycle number of 0 becomes 1, as when the program starts its cycles.
ReferenceWorld referenceWorldOf(const SavedWorld& saved, RandomSource random);

// One cycle: every position's turn in increasing order, the commit of the next generation, the
// cycle number's advance and the new terrain.
void runReferenceCycle(ReferenceWorld& world);

// The gene sum 0 to 255 of position n's current record.
int geneSum(const ReferenceWorld& world, int position);

}  // namespace tavo::reference
