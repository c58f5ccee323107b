#pragma once
// Helpers for the simulator's tests: a fresh folder to run in, and a world whose database lives
// in memory or in that folder.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "simulator/simulator.h"

namespace tavo::testing {

// A new folder under the system's temporary folder that the test works in; the previous working
// folder comes back and the folder goes when the object does.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavo-sim-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// A simulator whose two generations are in-memory stores, as after start-up.
inline void useMemoryDatabase(Simulator& sim) {
  sim.world.currentGeneration = GeneStore::inMemory();
  sim.world.nextGeneration = GeneStore::inMemory();
  for (int position = 1; position <= databaseRecords; ++position) {
    sim.world.currentGeneration.write(position, GeneRecord{});
    sim.world.nextGeneration.write(position, GeneRecord{});
  }
}

// A cell placed between cycles stands in both generations.
inline void putCell(World& world, int position, const GeneRecord& genes) {
  world.currentGeneration.write(position, genes);
  world.nextGeneration.write(position, genes);
}

// Genes given as the 20 values in record order.
inline GeneRecord genesOf(std::initializer_list<int> values) {
  GeneRecord genes{};
  std::size_t k = 0;
  for (const int value : values) genes.at(k++) = static_cast<std::uint8_t>(value);
  return genes;
}

}  // namespace tavo::testing
