#pragma once
// The simulated world: terrain, energies, the two-generation gene database, the counters and
// the random source. Nothing here knows a screen, a keyboard or a log.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/basictypes.h"
#include "shared/random.h"
#include "simulator/core/genestore.h"
#include "simulator/core/speciestally.h"
#include "simulator/core/taxa.h"

namespace tavo {

// Position n's energy at n - 1.
using EnergyMap = std::vector<std::uint8_t>;

// What the world's owner may hear of while a cycle runs. The interactive program notices F1
// between steps and shows which byte of a short gene record is missing; batch runs need neither.
struct WorldSeam {
  // Called between rows of turns and after the commit.
  std::function<void()> betweenSteps;
  // Called with the number (1 to 20) of the first missing byte, before the data error (Failure 5).
  std::function<void(int firstMissingByte)> shortRecord;
  // Called where a child is written to the next generation, and where the cycle commits (before
  // the next generation becomes the current one): what follows births from outside the engine,
  // as the lineage's tests do, hears them from the real cycle.
  std::function<void(int childPosition, int parentPosition)> born;
  std::function<void()> committing;
};

// A position's terrain as a turn left it.
struct TerrainChange {
  int position = 0;
  char terrain = '0';
};

// The bytes after the last position of `occupancy` and the last column of `freeInRow`, always 0
// in the one and never read in the other: room for the words the free neighbours are made in.
inline constexpr std::size_t tablePadding = 16;

struct World {
  // The start-up world of `size`: terrain "1" everywhere, every energy 255, no generations.
  explicit World(WorldSize size = classicSize);

  // Fixed for the world's life: every store below is sized from it.
  WorldSize size;
  std::string map;  // TerrainMap in force, drawn
  // The terrain the turns of this cycle changed, in force from the next cycle on.
  std::vector<TerrainChange> terrainChanges;
  EnergyMap energy;
  // Replaced only through useGenerations, which forgets what was derived from the old ones.
  GeneStore currentGeneration;
  // Written by every turn that changes a record: what a write reads of the store lies on one
  // cache line, whatever else the world holds before it (a store across two lines made the
  // cycle a tenth slower).
  alignas(64) GeneStore nextGeneration;
  std::int16_t mutationFrequency = 10;
  double cycleNumber = 0;
  std::int32_t individualCount = 0;
  std::int32_t speciesCount = 0;
  RandomSource random;
  WorldSeam seam;
  // The positions written to the next generation in this cycle: the commit copies only these,
  // since every other record already stands the same in both generations.
  std::vector<int> changedPositions;
  // Which positions of the current generation hold a cell, one byte each (position n at n):
  // what the turns ask of every position and its neighbours, without reaching into the
  // records. Valid while the current generation's version is `occupancyVersion`.
  std::vector<std::uint8_t> occupancy;
  std::uint64_t occupancyVersion = 0;
  int occupiedPositions = 0;  // the ones set in `occupancy`
  // The current generation's genes side by side, position n at n: what the turns read. A
  // compact generation is that already; the database's records are copied to `mirroredGenes`,
  // a compact copy that stays in the processor's cache instead of one cache line for each
  // record. Kept with `occupancy`, valid under the same version.
  const GeneRecord* currentGenes = nullptr;
  std::vector<GeneRecord> mirroredGenes;
  // Whether each position of the row whose turns run has a free neighbour in the current
  // generation (1) or not (0), column c at c - 1: what a turn asks before it places a child,
  // made from `occupancy` just before the row's turns (freeNeighboursOfRow).
  std::vector<std::uint8_t> freeInRow;
  // The species of the current generation, valid while its version is `speciesVersion`. The
  // commit keeps it only for a cycle whose census is taken or after a cycle whose species were
  // asked for (`speciesAsked`); otherwise it lapses and is counted afresh when next asked for.
  SpeciesTally speciesTally;
  std::uint64_t speciesVersion = 0;
  bool speciesAsked = false;
  // Each living cell's taxon, kept only while a lineage output asks for it: without it the
  // cycle does no lineage work at all.
  std::optional<Lineage> lineage;

  static EnergyMap filledEnergy(WorldSize size) {
    return EnergyMap(std::size_t(size.positions()), 255);
  }
};

// The terrain character's value: its digit ("0" to "9"), 0 for any other character and for a
// position beyond the end of a shorter map.
int terrainValue(const std::string& map, int position);

// The map the next cycle will have: the one in force with this cycle's changes.
std::string nextMapOf(const World& world);

// The gene sum 0 to 255 of a record's 20 bytes (0 exactly when all are 0).
int geneSumOf(const std::uint8_t* genes);

// The gene sum of position n's current record. A stored record shorter than 20 bytes is a data
// error: the seam hears of the first missing byte, then Failure 5.
int geneSum(World& world, int position);

// Whether position n's current record holds a cell: its gene sum is not 0, which is exactly
// when one of its bytes is set. The same data error as geneSum for a short record.
[[noreturn]] void reportShortRecord(World& world, int storedLength);
inline bool holdsCell(World& world, int position) {
  if (world.currentGeneration.lengthWord(position) < geneCount) {
    reportShortRecord(world, world.currentGeneration.lengthWord(position));
  }
  return world.currentGeneration.anyGene(position);
}

// Makes `occupancy` match the current generation, reading the records only when they were
// written since it was made. A short record is the data error, as in geneSum.
void refreshOccupancy(World& world);
inline bool occupied(World& world, int position) {
  if (world.occupancyVersion != world.currentGeneration.version()) refreshOccupancy(world);
  return world.occupancy[std::size_t(position)] != 0;
}

// Writes `genes` as record n of both generations, between cycles. What was derived from the
// current generation and was current stays so, changed at n alone: a cell placed in a large
// world costs the same as one in a small world.
void writeBothGenerations(World& world, int position, const GeneRecord& genes);

// Whether each position of `row` has a free neighbour (1) or not (0), column c at free[c - 1],
// from `occupancy`, which must be current. Writes up to 8 bytes past the row's last column.
void freeNeighboursOfRow(const World& world, int row, std::uint8_t* free);

// The number of positions whose current record holds a cell.
std::int32_t countIndividuals(World& world);

// The world's generations from now on. The occupancy and the species tally are made anew from
// them when next asked for.
void useGenerations(World& world, GeneStore current, GeneStore next);
// Both generations as compact records in memory for the world's size, every record empty
// (batch runs, Python, analysis).
void useCompactGenerations(World& world);
// Both generations as the gene database's records in memory, every record empty: a classic
// world laid out as the interactive program's files are.
void useMemoryDatabase(World& world);
// Writes the empty record as every record of both generations.
void clearGeneDatabase(World& world);

}  // namespace tavo
