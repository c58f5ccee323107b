#pragma once
// The world behind a Python `tavo.World`: a world in memory with its generator and the seed it
// was given, changed only through the engine's operations, and a mark that one call is using
// it. Nothing here knows Python; the bindings convert arguments and results.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/statisticsrecord.h"
#include "shared/worldsize.h"
#include "simulator/core/abundance.h"
#include "simulator/core/engine.h"
#include "simulator/core/taxa.h"
#include "simulator/core/world.h"

namespace tavo::python {

// A second call on a world while one runs on it (from another thread).
struct WorldBusy {};

// A lineage asked of a world that keeps none: Python gets RuntimeError.
struct LineagesNotTracked {};

// A bad argument: Python gets ValueError with this text, which names the argument.
struct BadArgument {
  std::string text;
};

class PythonWorld {
 public:
  // The start-up world of `size`, drawing from PCG32 seeded with `seed`, or with a seed from the
  // clock.
  PythonWorld(WorldSize size, std::optional<std::uint64_t> seed);
  PythonWorld(const PythonWorld&) = delete;
  PythonWorld& operator=(const PythonWorld&) = delete;

  // A saved world, as `tavo batch --load` takes it: `seed` wins, else the file's own generator
  // resumes, else the clock seeds. With the warning for the user when the file's generator
  // record is damaged (and the clock seeded instead).
  struct Loaded;
  static Loaded load(const std::string& path, std::optional<std::uint64_t> seed);
  // The whole world, generator included, written whole as a checkpoint is.
  void save(const std::string& path) const;

  // The seed the draws started from, or nothing when a saved generator was resumed.
  std::optional<std::uint64_t> seed() const { return seed_; }

  // One cycle, with the census when asked for.
  CycleReport advance(Census census) { return advanceCycle(world_, census); }
  // Fails when `cycles` more cycles could not be counted by the cycle number.
  void requireCountable(std::uint64_t cycles) const;

  // The world's rows and columns, fixed for its life.
  WorldSize size() const { return world_.size; }

  // Operations between cycles. Rows and columns count from 0, within the world's size.
  void place(int row, int column, const GeneRecord& genes);
  void placeFile(int row, int column, const std::string& path);
  void setTerrain(const std::string& map);
  void loadMap(const std::string& path);
  void setMutation(std::int16_t frequency);
  void clear();

  StatisticsRecord census();

  // From now on the world keeps its lineage (nothing changes when it already does): the one a
  // loaded file brought, when the world is still the file's, else new roots.
  void trackLineages(TaxaKept kept);
  // The lineage; a call that needs one without it is LineagesNotTracked.
  const Lineage& lineage() const;
  // The lineage's files as text: the phylogeny, the population, a diversity row for now.
  std::string phylogenyText() const;
  std::string populationText() const;
  std::string diversityText() const;
  // The abundance rows of the world as it stands, under their header; the taxa they name
  // count as rowed for the rows that follow, as in one abundance file.
  std::string abundanceText(std::int64_t smallestCount);
  // Which taxa this world's abundance rows have named so far (abundance() and run(...,
  // abundance=PATH) make one table).
  AbundanceMarks abundanceMarks;
  World& world() { return world_; }
  const World& world() const { return world_; }

  // Held by every call on the world; a second call meanwhile is WorldBusy.
  class Call {
   public:
    explicit Call(PythonWorld& world);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();

   private:
    std::atomic<bool>& busy_;
  };

 private:
  World world_;
  std::optional<std::uint64_t> seed_;
  // The lineage a loaded file brought, taken up when lineages are tracked (if it still fits).
  std::vector<std::uint8_t> savedLineage_;
  std::atomic<bool> busy_{false};
};

struct PythonWorld::Loaded {
  std::unique_ptr<PythonWorld> world;
  std::optional<std::string> warning;
};

// Rows 0 to size.rows - 1 and columns 0 to size.columns - 1; anything else is a BadArgument
// naming `row` or `column`.
int positionOf(WorldSize size, int row, int column);

// The terrain of a map file for a world of `size`, read as `tavo batch --map` reads it; a map
// of another shape is FileContentError, naming what the file holds and what the world takes.
std::string terrainOfMapFile(const std::string& path, WorldSize size);

// "5 x 9": a size as the module's messages and docstrings say it, rows first.
std::string sizeText(WorldSize size);

}  // namespace tavo::python
