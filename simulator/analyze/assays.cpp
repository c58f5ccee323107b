/*
 * Runs the share of an assay's trials that belongs to this shard and renders it as CSV and JSON.
 * Each assay builds a setup, takes its block of the whole job from shardBlock, fills a result
 * vector through runAll and hands that to the table functions. Seeds come from a trial's index in
 * the whole job and not in the block, so a trial keeps its seed however the job is split.
 */
#include "simulator/analyze/assays.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "simulator/analyze/compete.h"
#include "simulator/analyze/growth.h"
#include "simulator/analyze/mutants.h"
#include "simulator/analyze/tables.h"
#include "simulator/analyze/trial.h"

namespace tavo::analyze {

namespace {

Block replicateBlock(const AnalyzeOptions& options) {
  return shardBlock(options.replicates, options.shardIndex, options.shardCount);
}

// The classic world takes a map as its console does, whatever its length (a position beyond its
// end is terrain 0); a world of another size takes its own positions' terrain and no other.
TrialWorld trialWorldOf(const AnalyzeOptions& options, const AssayInputs& inputs) {
  const WorldSize size = options.size;
  // An empty map passes for any size. A world of 10 x 20 otherwise needs exactly 200 characters,
  // and 199 throw before any trial runs.
  if (!size.isClassic() && !inputs.map.empty() &&
      inputs.map.size() != std::size_t(size.positions()))
    throw std::invalid_argument("a terrain of " + std::to_string(inputs.map.size()) +
                                " positions for a world of " + std::to_string(size.positions()));
  TrialWorld world;
  world.size = size;
  world.map = inputs.map;
  world.mutation = options.mutation;
  world.stop = inputs.stop;
  return world;
}

RunFacts factsOf(const AnalyzeOptions& options, const AssayInputs& inputs) {
  RunFacts facts;
  facts.seed = inputs.seed;
  facts.shard = std::to_string(options.shardIndex) + "/" + std::to_string(options.shardCount);
  facts.cycles = options.cycles;
  // For growth and compete this is the total over all shards, not this block's count; for mutants
  // it is the count for each row.
  facts.replicates = options.replicates;
  facts.mutation = options.mutation;
  facts.size = options.size;
  return facts;
}

AssayReport growth(const AnalyzeOptions& options, const AssayInputs& inputs) {
  GrowthSetup setup;
  setup.world = trialWorldOf(options, inputs);
  setup.genome = inputs.genome;
  setup.founders = options.founders;
  setup.cycles = options.cycles;
  setup.every = options.every;
  const Block block = replicateBlock(options);
  // Sized before the run, so that each item writes only its own element and the threads need
  // neither a lock nor a particular order.
  std::vector<GrowthReplicate> replicates(block.end - block.first);
  runAll(replicates.size(), inputs.jobs, [&](std::size_t k) {
    replicates[k] = runGrowth(setup, trialSeed(inputs.seed, 0, block.first + k));
  });
  // The table gets a first number counted from 1 over the whole job: a block that starts at index
  // 5 passes 6.
  return {growthCsv(replicates, block.first + 1),
          growthJson(factsOf(options, inputs), setup, replicates)};
}

// Both sides start as the same genome. The caller then replaces one: compete sets b to the second
// genome, mutants sets a to the row's genome for each item.
CompeteSetup competeSetup(const AnalyzeOptions& options, const AssayInputs& inputs) {
  CompeteSetup setup;
  setup.world = trialWorldOf(options, inputs);
  setup.a = inputs.genome;
  setup.b = inputs.genome;
  setup.density = options.density;
  setup.window = options.window;
  setup.cycles = options.cycles;
  setup.every = options.every;
  return setup;
}

AssayReport compete(const AnalyzeOptions& options, const AssayInputs& inputs) {
  CompeteSetup setup = competeSetup(options, inputs);
  setup.b = inputs.against;
  const Block block = replicateBlock(options);
  std::vector<CompeteReplicate> replicates(block.end - block.first);
  runAll(replicates.size(), inputs.jobs, [&](std::size_t k) {
    replicates[k] = runCompetition(setup, trialSeed(inputs.seed, 0, block.first + k));
  });
  return {competeCsv(replicates, block.first + 1),
          competeJson(factsOf(options, inputs), setup, replicates)};
}

// Pairs take precedence: when they are given, the knockouts option is not looked at.
std::vector<ScanRow> scanRows(const AnalyzeOptions& options, const GeneRecord& genome) {
  if (options.pairs) return pairRows(genome, options.pairs->first, options.pairs->second);
  return mutantRows(genome, options.knockouts ? Knockouts::yes : Knockouts::no);
}

AssayReport mutants(const AnalyzeOptions& options, const AssayInputs& inputs) {
  CompeteSetup setup = competeSetup(options, inputs);
  setup.survival = Survival::measured;
  const std::vector<ScanRow> all = scanRows(options, inputs.genome);
  // The shards divide the rows here, not the replicates, so a row's replicates all run in one
  // shard and its summary needs no other shard's results.
  const Block block = shardBlock(all.size(), options.shardIndex, options.shardCount);
  const std::vector<ScanRow> rows(all.begin() + std::ptrdiff_t(block.first),
                                  all.begin() + std::ptrdiff_t(block.end));
  // One item for each replicate of each row, so that the threads share out even a short scan.
  const std::size_t perRow = options.replicates;
  std::vector<CompeteReplicate> replicates(rows.size() * perRow);
  runAll(replicates.size(), inputs.jobs, [&](std::size_t item) {
    // With 4 replicates a row, item 9 is row 2, replicate 1, both counted from 0.
    const std::size_t row = item / perRow;
    // The setup is shared by all items, so each changes a copy of its own; setting the genome in
    // the shared one would let threads overwrite each other's.
    CompeteSetup mine = setup;
    mine.a = rows[row].genome;
    replicates[item] =
        runCompetition(mine, trialSeed(inputs.seed, block.first + row, item % perRow));
  });
  std::vector<CompeteSummary> figures;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Undoes the item numbering: with 4 replicates a row, row 2 owns elements 8 to 11.
    const auto first = replicates.begin() + std::ptrdiff_t(row * perRow);
    figures.push_back(summariseCompetition({first, first + std::ptrdiff_t(perRow)}));
  }
  return {mutantsCsv(rows, figures, options.pairs.has_value()),
          mutantsJson(factsOf(options, inputs), inputs.genome, rows, figures)};
}

}  // namespace

AssayReport runAssay(const AnalyzeOptions& options, const AssayInputs& inputs) {
  switch (options.assay) {
    case Assay::growth: return growth(options, inputs);
    case Assay::compete: return compete(options, inputs);
    // Leaves the switch for the return below, so that the function ends in a return on every path.
    case Assay::mutants: break;
  }
  return mutants(options, inputs);
}

}  // namespace tavo::analyze
