#include "simulator/analyze/analyze.h"

#include <cstdio>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "shared/cellfile.h"
#include "shared/failures.h"
#include "shared/filefailure.h"
#include "shared/mapfile.h"
#include "shared/random.h"
#include "shared/wholefile.h"
#include "simulator/analyze/compete.h"
#include "simulator/analyze/growth.h"
#include "simulator/analyze/mutants.h"
#include "simulator/analyze/tables.h"
#include "simulator/analyze/trial.h"

namespace tavo {

namespace {

using analyze::Block;

GeneRecord genomeOf(const GenomeSource& source) {
  if (source.genes) return *source.genes;
  const GeneRecord genes = withFile(source.cellFile, [&] { return readCellFile(source.cellFile); });
  if (genes == GeneRecord{}) throw FileFailure{failure::illegalFunctionCall, source.cellFile};
  return genes;
}

unsigned jobsOf(const AnalyzeOptions& options) {
  if (options.jobs != 0) return options.jobs;
  return std::max(1U, std::thread::hardware_concurrency());
}

// Everything the assays share, read once.
struct Run {
  analyze::TrialWorld world;
  GeneRecord genome{};
  analyze::RunFacts facts;
  unsigned jobs = 1;
};

void writeText(const std::optional<std::string>& path, const std::string& text) {
  if (!path) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  withFile(*path, [&] {
    writeWholeFile(*path, std::span(bytes, text.size()), WritePolicy::strict);
    return 0;
  });
}

void report(const AnalyzeOptions& options, const std::string& csv,
            const nlohmann::ordered_json& summary) {
  writeText(options.csv, csv);
  writeText(options.json, summary.dump(2) + "\n");
  std::fputs(analyze::summaryText(summary).c_str(), stdout);
}

Block replicateBlock(const AnalyzeOptions& options) {
  return analyze::shardBlock(options.replicates, options.shardIndex, options.shardCount);
}

void growth(const AnalyzeOptions& options, const Run& run) {
  analyze::GrowthSetup setup;
  setup.world = run.world;
  setup.genome = run.genome;
  setup.founders = options.founders;
  setup.cycles = options.cycles;
  setup.every = options.every;
  const Block block = replicateBlock(options);
  std::vector<analyze::GrowthReplicate> replicates(block.end - block.first);
  analyze::runAll(replicates.size(), run.jobs, [&](std::size_t k) {
    replicates[k] =
        analyze::runGrowth(setup, analyze::trialSeed(run.facts.seed, 0, block.first + k));
  });
  report(options, analyze::growthCsv(replicates, block.first + 1),
         analyze::growthJson(run.facts, setup, replicates));
  if (changedAtBirth(run.genome))
    std::printf("note: the tolerance correction changes this genome at its first birth\n");
}

analyze::CompeteSetup competeSetup(const AnalyzeOptions& options, const Run& run) {
  analyze::CompeteSetup setup;
  setup.world = run.world;
  setup.a = run.genome;
  setup.b = run.genome;
  setup.density = options.density;
  setup.window = options.window;
  setup.cycles = options.cycles;
  setup.every = options.every;
  return setup;
}

void compete(const AnalyzeOptions& options, const Run& run) {
  analyze::CompeteSetup setup = competeSetup(options, run);
  setup.b = genomeOf(*options.against);
  const Block block = replicateBlock(options);
  std::vector<analyze::CompeteReplicate> replicates(block.end - block.first);
  analyze::runAll(replicates.size(), run.jobs, [&](std::size_t k) {
    replicates[k] =
        analyze::runCompetition(setup, analyze::trialSeed(run.facts.seed, 0, block.first + k));
  });
  report(options, analyze::competeCsv(replicates, block.first + 1),
         analyze::competeJson(run.facts, setup, replicates));
}

void mutants(const AnalyzeOptions& options, const Run& run) {
  analyze::CompeteSetup setup = competeSetup(options, run);
  setup.survival = analyze::Survival::measured;
  const std::vector<analyze::ScanRow> all =
      options.pairs ? analyze::pairRows(run.genome, options.pairs->first, options.pairs->second)
                    : analyze::mutantRows(run.genome, options.knockouts ? analyze::Knockouts::yes
                                                                        : analyze::Knockouts::no);
  const Block block = analyze::shardBlock(all.size(), options.shardIndex, options.shardCount);
  const std::vector<analyze::ScanRow> rows(all.begin() + std::ptrdiff_t(block.first),
                                           all.begin() + std::ptrdiff_t(block.end));
  // One item for each replicate of each row, so that the threads share out even a short scan.
  const std::size_t perRow = options.replicates;
  std::vector<analyze::CompeteReplicate> replicates(rows.size() * perRow);
  analyze::runAll(replicates.size(), run.jobs, [&](std::size_t item) {
    const std::size_t row = item / perRow;
    analyze::CompeteSetup mine = setup;
    mine.a = rows[row].genome;
    replicates[item] = analyze::runCompetition(
        mine, analyze::trialSeed(run.facts.seed, block.first + row, item % perRow));
  });
  std::vector<analyze::ScanFigures> figures;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const auto first = replicates.begin() + std::ptrdiff_t(row * perRow);
    figures.push_back(analyze::scanFigures({first, first + std::ptrdiff_t(perRow)}));
  }
  report(options, analyze::mutantsCsv(rows, figures, options.pairs.has_value()),
         analyze::mutantsJson(run.facts, run.genome, rows, figures));
}

int failed(const std::string& file, int code) {
  std::fprintf(stderr, "tavo analyze: %s: failure %d: %s\n", file.c_str(), code,
               failureText(code).c_str());
  return 1;
}

}  // namespace

int runAnalyze(const AnalyzeOptions& options) {
  try {
    Run run;
    run.genome = genomeOf(options.genome);
    if (options.map)
      run.world.map = withFile(*options.map, [&] { return loadMapLine(*options.map); });
    run.world.mutation = options.mutation;
    run.facts.seed = options.seed ? *options.seed : seedFromClock();
    run.facts.shard = std::to_string(options.shardIndex) + "/" + std::to_string(options.shardCount);
    run.facts.cycles = options.cycles;
    run.facts.replicates = options.replicates;
    run.facts.mutation = options.mutation;
    run.jobs = jobsOf(options);
    switch (options.assay) {
      case Assay::growth: growth(options, run); break;
      case Assay::compete: compete(options, run); break;
      case Assay::mutants: mutants(options, run); break;
    }
  } catch (const FileFailure& failure) {
    return failed(failure.file, failure.code);
  }
  return 0;
}

}  // namespace tavo
