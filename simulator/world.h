#pragma once
// The simulated world: terrain, energies, the two-generation gene database and the counters.

#include <array>
#include <cstdint>
#include <string>

#include "shared/posixfile.h"
#include "shared/random.h"
#include "simulator/genestore.h"

namespace tavo {

using EnergyMap = std::array<std::uint8_t, positionCount>;

struct World {
  std::string map = std::string(positionCount, '1');  // TerrainMap in force, drawn
  std::string nextMap;                                // terrain being built during a cycle
  EnergyMap energy = filledEnergy();
  GeneStore currentGeneration;  // "currdna.dnm"
  GeneStore nextGeneration;     // "newdna.dnm"
  std::int16_t mutationFrequency = 10;
  double cycleNumber = 0;
  std::int16_t individualCount = 0;
  std::int16_t speciesCount = 0;
  bool statisticsOn = false;
  bool menuRequested = false;
  PosixFile statisticsLog;  // open exactly while statisticsOn
  RandomSource random;

  static EnergyMap filledEnergy() {
    EnergyMap e;
    e.fill(255);
    return e;
  }
};

inline constexpr const char* currentGenerationFile = "currdna.dnm";
inline constexpr const char* nextGenerationFile = "newdna.dnm";

// Position n lies on row (n - 1) div 80 + 1, column (n - 1) mod 80 + 1.
constexpr int rowOf(int position) { return (position - 1) / 80 + 1; }
constexpr int columnOf(int position) { return (position - 1) % 80 + 1; }
constexpr int positionAt(int row, int column) { return (row - 1) * 80 + column; }

// The terrain character's value: its digit ("0" to "9"), 0 for any other character and for a
// position beyond the end of a shorter map.
int terrainValue(const std::string& map, int position);

// The gene sum 0 to 255 of a record's 20 bytes (0 exactly when all are 0).
int geneSumOf(const std::uint8_t* genes);

// Opens "currdna.dnm" (locked for the run) and then "newdna.dnm" in the current folder.
void openGeneDatabase(World& world);

}  // namespace tavo
