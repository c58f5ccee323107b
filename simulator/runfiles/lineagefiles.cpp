/*
 * Turns a world's lineage into pairs of file name and text, one for each file asked for, and
 * writes them. Callers can write the whole list at once or take the pairs singly, as main does to
 * lock and report each file.
 */
#include "simulator/runfiles/lineagefiles.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "shared/bytes.h"
#include "shared/wholefile.h"
#include "simulator/core/lineagetext.h"
#include "simulator/runfiles/cyclename.h"

namespace tavo {

std::string snapshotName(const std::string& pattern, double cycle) {
  return nameForCycle(pattern, static_cast<std::uint64_t>(cycle));
}

std::vector<std::pair<std::string, std::string>> lineageFileTexts(const World& world,
                                                                  const LineageFiles& files) {
  std::vector<std::pair<std::string, std::string>> texts;
  // Without a lineage the list is empty, so nothing is written.
  if (!world.lineage) return texts;
  const Lineage& lineage = *world.lineage;
  if (files.phylogeny) texts.emplace_back(*files.phylogeny, phylogenyCsv(lineage));
  if (files.newick) texts.emplace_back(*files.newick, newickText(lineage));
  if (files.population) {
    // main compares this name with the one from snapshotOfItsOwn to choose the file to lock, so
    // both must come out the same.
    texts.emplace_back(snapshotName(*files.population, world.cycleNumber),
                       populationText(lineage, world.size, world.map, world.energy));
  }
  return texts;
}

void writeLineageFile(const std::string& path, const std::string& text) {
  writeWholeFile(path, bytesOf(text), WritePolicy::strict);
}

void writeLineageFiles(const World& world, const LineageFiles& files) {
  // The texts are all built before the first write; a write that throws leaves the later files
  // unwritten.
  for (const auto& [path, text] : lineageFileTexts(world, files)) writeLineageFile(path, text);
}

TaxaKept taxaKeptFor(const LineageFiles& files) {
  return files.allTaxa ? TaxaKept::all : TaxaKept::ancestry;
}

}  // namespace tavo
