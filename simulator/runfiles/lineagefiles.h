#pragma once
// The whole lineage files a run writes at a save and at its end: the phylogeny, its Newick tree
// and the population.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simulator/core/world.h"

namespace tavo {

// The files of the lineage a run writes; with none of them it keeps no lineage.
struct LineageFiles {
  std::optional<std::string> phylogeny;
  bool allTaxa = false;  // --phylogeny-all: every taxon that ever lived, not the ancestry alone
  std::optional<std::string> newick;
  std::optional<std::string> diversity;
  std::optional<std::string> abundance;
  std::int64_t abundanceMin = 1;          // taxa with fewer cells fold into an ancestor
  std::optional<std::string> population;  // "{cycle}" replaced with --snapshot-every
  std::optional<std::uint64_t> snapshotEvery;

  bool any() const { return phylogeny || newick || diversity || abundance || population; }
};

// Each file the options name with its text, for the world as it stands (which keeps its
// lineage); "{cycle}" in the population's name is the world's number.
std::vector<std::pair<std::string, std::string>> lineageFileTexts(const World& world,
                                                                  const LineageFiles& files);

// Writes a file whole, to a temporary file renamed over the name; a failure is a Failure.
void writeLineageFile(const std::string& path, const std::string& text);
// Writes every file of lineageFileTexts.
void writeLineageFiles(const World& world, const LineageFiles& files);

// The kind of lineage the options ask for.
TaxaKept taxaKeptFor(const LineageFiles& files);

// FILE with "{cycle}" replaced by the world's number.
std::string snapshotName(const std::string& pattern, double cycle);

}  // namespace tavo
