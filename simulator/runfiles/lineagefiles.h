#pragma once
// The whole lineage files a run writes at a save and at its end: the phylogeny, its Newick tree
// and the population.

#include <string>
#include <utility>
#include <vector>

#include "simulator/commandline.h"
#include "simulator/core/world.h"

namespace tavo {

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
