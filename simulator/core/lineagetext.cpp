#include "simulator/core/lineagetext.h"

#include "shared/basictypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tavo {

namespace {

void appendInteger(std::string& text, std::int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
  // room.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

// Cycle numbers are whole numbers; one beyond what a 64-bit integer holds exactly is printed
// without decimals all the same.
void appendTime(std::string& text, double time) {
  if (std::isinf(time)) {
    text += time > 0 ? "inf" : "-inf";
    return;
  }
  if (std::fabs(time) <= static_cast<double>(largestCycle)) {
    appendInteger(text, static_cast<std::int64_t>(std::nearbyint(time)));
    return;
  }
  char digits[400];
  const int length = std::snprintf(digits, sizeof digits, "%.0f", time);
  text.append(digits, std::size_t(length));
}

// Six decimals, correctly rounded.
void appendFixed(std::string& text, double value) {
  char digits[400];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
  text.append(digits, result.ptr);
}

const Taxon& taxonOf(const Lineage& lineage, std::int32_t slot) {
  return lineage.taxa[std::size_t(slot)];
}

}  // namespace

void appendGenomeHex(std::string& text, const GeneRecord& genome) {
  static constexpr char hex[] = "0123456789abcdef";
  for (const std::uint8_t byte : genome) {
    // The high half comes first: byte 0x3a gives "3a".
    text += hex[byte >> 4];
    text += hex[byte & 15];
  }
}

void appendMutations(std::string& text, const GeneRecord& ancestor, const GeneRecord& own) {
  bool first = true;
  for (std::size_t gene = 0; gene < own.size(); ++gene) {
    if (own[gene] == ancestor[gene]) continue;
    if (!first) text += ' ';
    first = false;
    text += 'g';
    appendInteger(text, std::int64_t(gene + 1));
    text += ':';
    appendInteger(text, ancestor[gene]);
    text += '>';
    appendInteger(text, own[gene]);
  }
}

std::string phylogenyCsv(const Lineage& lineage) {
  std::string text =
      "id,ancestor_list,origin_time,destruction_time,num_orgs,tot_orgs,num_offspring,depth,"
      "genome,mutations\n";
  for (const std::int32_t slot : taxaInOrder(lineage)) {
    const Taxon& taxon = taxonOf(lineage, slot);
    appendInteger(text, std::int64_t(taxon.id));
    text += ",[";
    if (taxon.ancestor != noTaxon)
      appendInteger(text, std::int64_t(taxonOf(lineage, taxon.ancestor).id));
    text += "],";
    appendTime(text, taxon.originTime);
    text += ',';
    appendTime(text, taxon.destructionTime);
    for (const std::int64_t count :
         {taxon.numOrgs, taxon.totOrgs, taxon.numOffspring, taxon.depth}) {
      text += ',';
      appendInteger(text, count);
    }
    text += ',';
    appendGenomeHex(text, taxon.genome);
    text += ',';
    if (taxon.ancestor != noTaxon)
      appendMutations(text, taxonOf(lineage, taxon.ancestor).genome, taxon.genome);
    text += '\n';
  }
  return text;
}

namespace {

// "t17": a label that no reader takes for a confidence value (Biopython and ete3 do so with a
// bare number on an inner node, even a quoted one), with the id's digits.
void appendNewickLabel(std::string& text, const Taxon& taxon) {
  text += 't';
  appendInteger(text, std::int64_t(taxon.id));
}

// Whether a taxon of the tree has two children; a lone founder or one line of descent does not.
bool forks(const std::vector<std::vector<std::int32_t>>& children, std::int32_t root) {
  for (std::int32_t slot = root;;) {
    const auto& below = children[std::size_t(slot)];
    if (below.size() > 1) return true;
    if (below.empty()) return false;
    slot = below.front();
  }
}

// Walks a tree without recursion: a line of descent can be far deeper than the stack. A tree
// that never forks also holds its founder as a tip of length 0 beside its one child: R's ape
// reads no tree without a comma but "(tip:length)node;", so "1;" and a line of three taxa
// were lost to it.
void appendNewickTree(std::string& text, const Lineage& lineage,
                      const std::vector<std::vector<std::int32_t>>& children, std::int32_t root) {
  struct Frame {
    std::int32_t slot = noTaxon;
    std::size_t next = 0;
  };
  const bool founderTip = !forks(children, root);
  std::vector<Frame> stack;
  const auto enter = [&](std::int32_t slot) {
    if (!children[std::size_t(slot)].empty() || (founderTip && slot == root)) text += '(';
    stack.push_back({slot, 0});
  };
  enter(root);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const auto& below = children[std::size_t(frame.slot)];
    if (frame.next < below.size()) {
      if (frame.next > 0) text += ',';
      enter(below[frame.next++]);
      continue;
    }
    const Taxon& taxon = taxonOf(lineage, frame.slot);
    if (founderTip && frame.slot == root) {
      if (!below.empty()) text += ',';
      appendNewickLabel(text, taxon);
      text += ":0)";
    } else if (!below.empty()) {
      text += ')';
    }
    appendNewickLabel(text, taxon);
    if (taxon.ancestor != noTaxon) {
      text += ':';
      appendTime(text, taxon.originTime - taxonOf(lineage, taxon.ancestor).originTime);
    }
    stack.pop_back();
  }
  text += ";\n";
}

}  // namespace

std::string newickText(const Lineage& lineage) {
  const std::vector<std::int32_t> slots = taxaInOrder(lineage);
  // Indexed by slot, so it is sized by all slots and not by the taxa listed. Filling it in the
  // listed order keeps siblings in that order too.
  std::vector<std::vector<std::int32_t>> children(lineage.taxa.size());
  for (const std::int32_t slot : slots) {
    const std::int32_t ancestor = taxonOf(lineage, slot).ancestor;
    if (ancestor != noTaxon) children[std::size_t(ancestor)].push_back(slot);
  }
  std::string text;
  for (const std::int32_t slot : slots)
    if (taxonOf(lineage, slot).ancestor == noTaxon) appendNewickTree(text, lineage, children, slot);
  return text;
}

namespace {

// c ln c, worked out once for the abundances a classic world can hold.
double abundanceTerm(std::int64_t count) {
  static const std::vector<double> terms = [] {
    std::vector<double> table(classicPositions + 1);
    for (int c = 1; c <= classicPositions; ++c) table[std::size_t(c)] = c * std::log(double(c));
    return table;
  }();
  if (count <= classicPositions) return terms[std::size_t(count)];
  return double(count) * std::log(double(count));
}

// -sum p ln p over the shares p = c / n is ln n - (sum c ln c) / n, summed in increasing
// order of abundance: `species[c]` species have c cells, up to `largest`.
double shannonOfAbundances(const std::vector<std::int32_t>& species, std::int64_t largest,
                           std::int64_t total) {
  // Counts 1, 1 and 2 give species[1] = 2 and species[2] = 1, so the terms sum to 2 ln 2 and the
  // result is ln 4 - (2 ln 2) / 4, about 1.04.
  double terms = 0;
  for (std::int64_t count = 1; count <= largest; ++count)
    if (species[std::size_t(count)] > 0)
      terms += double(species[std::size_t(count)]) * abundanceTerm(count);
  return std::log(double(total)) - terms / double(total);
}

}  // namespace

double shannonIndex(const std::vector<std::int64_t>& counts) {
  if (counts.size() < 2) return 0;
  std::int64_t total = 0;
  std::int64_t largest = 0;
  for (const std::int64_t count : counts) {
    total += count;
    largest = std::max(largest, count);
  }
  // Grouping by abundance makes the sum independent of the order of the counts. The table grows
  // with the largest count, not with the number of counts.
  std::vector<std::int32_t> species(std::size_t(largest) + 1);
  for (const std::int64_t count : counts) species[std::size_t(count)] += 1;
  return shannonOfAbundances(species, largest, total);
}

double simpsonIndex(const std::vector<std::int64_t>& counts) {
  std::int64_t total = 0;
  std::int64_t squares = 0;
  for (const std::int64_t count : counts) {
    total += count;
    squares += count * count;
  }
  if (total == 0) return 0;
  // The sums stay integers up to this division. Counts 1, 1 and 2 give 1 - 6 / 16 = 0.625.
  return 1 - double(squares) / (double(total) * double(total));
}

SpeciesFigures speciesFigures(const Lineage& lineage) {
  SpeciesFigures figures;
  figures.species = std::int64_t(lineage.speciesOf.size());
  const std::int64_t total = lineage.individuals;
  if (total == 0) return figures;
  std::int64_t largest = std::min<std::int64_t>(total, lineage.positions());
  while (lineage.speciesWithCells[std::size_t(largest)] == 0) --largest;
  figures.dominantCount = largest;
  for (const Species& species : lineage.species) {
    if (species.livingTaxa == 0 || species.cells != largest) continue;
    if (!figures.dominantGenome || species.genome < *figures.dominantGenome)
      figures.dominantGenome = species.genome;
  }
  figures.simpson = 1 - double(lineage.squaredCells) / (double(total) * double(total));
  if (figures.species >= 2)
    figures.shannon = shannonOfAbundances(lineage.speciesWithCells, largest, total);
  return figures;
}

std::string diversityHeaderLine() {
  return "cycle,individuals,species,shannon,simpson,taxa,phylogenetic_diversity,"
         "mean_pairwise_distance,mrca_depth,dominant_genome,dominant_count\n";
}

void appendDiversityRow(std::string& text, const Lineage& lineage, double cycle) {
  const SpeciesFigures species = speciesFigures(lineage);
  const TreeFigures tree = treeFigures(lineage);
  appendTime(text, cycle);
  text += ',';
  appendInteger(text, lineage.individuals);
  text += ',';
  appendInteger(text, species.species);
  text += ',';
  appendFixed(text, species.shannon);
  text += ',';
  appendFixed(text, species.simpson);
  text += ',';
  appendInteger(text, tree.taxa);
  text += ',';
  appendInteger(text, tree.phylogeneticDiversity);
  text += ',';
  // The comma is written whether or not there is a value, so later columns keep their place.
  if (tree.meanPairwiseDistance) appendFixed(text, *tree.meanPairwiseDistance);
  text += ',';
  if (tree.mrcaDepth) appendInteger(text, *tree.mrcaDepth);
  text += ',';
  if (species.dominantGenome) appendGenomeHex(text, *species.dominantGenome);
  text += ',';
  appendInteger(text, species.dominantCount);
  text += '\n';
}

std::string populationText(const Lineage& lineage, WorldSize size, const std::string& map,
                           const std::vector<std::uint8_t>& energy) {
  std::string text = "row,column,terrain,energy,taxon,genome,root\n";
  for (int position = 1; position <= size.positions(); ++position) {
    const std::int32_t slot = lineage.taxonAt[std::size_t(position)];
    if (slot == noTaxon) continue;
    const Taxon& taxon = taxonOf(lineage, slot);
    // A character that is no digit, or a position past a shorter map, is terrain 0.
    const char terrain = std::size_t(position) <= map.size() ? map[std::size_t(position - 1)] : '0';
    appendInteger(text, size.rowOf(position));
    text += ',';
    appendInteger(text, size.columnOf(position));
    text += ',';
    appendInteger(text, terrain >= '0' && terrain <= '9' ? terrain - '0' : 0);
    text += ',';
    appendInteger(text, energy[std::size_t(position - 1)]);
    text += ',';
    appendInteger(text, std::int64_t(taxon.id));
    text += ',';
    appendGenomeHex(text, taxon.genome);
    text += ',';
    appendInteger(text, std::int64_t(taxonOf(lineage, taxon.root).id));
    text += '\n';
  }
  return text;
}

}  // namespace tavo
