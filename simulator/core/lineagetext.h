#pragma once
// The lineage as the text files researchers' tools read. Every number is printed from
// integers or from one division of two, so the files are the same on every machine.
//
//   phylogeny    id,ancestor_list,origin_time,destruction_time,num_orgs,tot_orgs,
//                num_offspring,depth,genome,mutations   (the ALife Data Standards' phylogeny
//                CSV; ancestor_list "[]" or "[7]", destruction_time "inf" while the taxon
//                lives, genome 40 lowercase hex digits, mutations the genes that differ from
//                the ancestor's as "g10:30>90 g12:3>5", empty for a root)
//   Newick       one tree a line, labels "t" and the id, branch lengths in cycles; a tree
//                that never forks holds its founder also as a tip of length 0
//   diversity    cycle,individuals,species,shannon,simpson,taxa,phylogenetic_diversity,
//                mean_pairwise_distance,mrca_depth,dominant_genome,dominant_count
//   population   row,column,terrain,energy,taxon,genome,root   (rows and columns from 1;
//                root the taxon's founder)
//
// Lines end in LF; an absent value is an empty field.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/core/taxa.h"

namespace tavo {

std::string phylogenyCsv(const Lineage& lineage);
std::string newickText(const Lineage& lineage);

// The species (distinct gene records) of the living cells with their cells.
struct SpeciesFigures {
  std::int64_t species = 0;
  double shannon = 0;                        // natural logarithm; 0 for one species or none
  double simpson = 0;                        // 1 - sum of squared shares; 0 without cells
  std::optional<GeneRecord> dominantGenome;  // the most cells; ties go to the smallest genome
  std::int64_t dominantCount = 0;
};
SpeciesFigures speciesFigures(const Lineage& lineage);
// Shannon's and Simpson's index of abundances, summed in increasing order of abundance.
double shannonIndex(const std::vector<std::int64_t>& counts);
double simpsonIndex(const std::vector<std::int64_t>& counts);

std::string diversityHeaderLine();
void appendDiversityRow(std::string& text, const Lineage& lineage, double cycle);

// The population snapshot, whole, as every front end writes it: its header, then the living
// cells in position order; the energy of position n at n - 1.
std::string populationText(const Lineage& lineage, WorldSize size, const std::string& map,
                           const std::vector<std::uint8_t>& energy);

// "g10:30>90 g12:3>5": the genes (from 1) in which `own` differs from `ancestor`, with the
// ancestor's value and its own, in increasing gene; nothing when they are equal.
void appendMutations(std::string& text, const GeneRecord& ancestor, const GeneRecord& own);

// "0123...": the 20 bytes as 40 lowercase hex digits.
void appendGenomeHex(std::string& text, const GeneRecord& genome);

}  // namespace tavo
