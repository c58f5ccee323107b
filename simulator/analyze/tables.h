#pragma once
// What an assay writes: its table as CSV (one row per replicate, or per mutant), its summary as
// JSON, and the lines of its summary on stdout. The numbers are a function of the run's options
// alone, so the same options give the same bytes.

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/worldsize.h"
#include "simulator/analyze/compete.h"
#include "simulator/analyze/growth.h"
#include "simulator/analyze/mutants.h"

namespace tavo::analyze {

// What every summary says of its run.
struct RunFacts {
  std::uint64_t seed = 0;
  std::string shard;  // "I/N"
  std::uint64_t cycles = 0;
  std::uint64_t replicates = 0;
  std::int16_t mutation = 1;
  WorldSize size = classicSize;  // said only when it is not the classic one
};

// `first` is the number of the first replicate (or row) the table holds, counted from 1.
std::string growthCsv(const std::vector<GrowthReplicate>& replicates, std::size_t first);
std::string competeCsv(const std::vector<CompeteReplicate>& replicates, std::size_t first);
std::string mutantsCsv(const std::vector<ScanRow>& rows, const std::vector<CompeteSummary>& figures,
                       bool pairs);

nlohmann::ordered_json growthJson(const RunFacts& facts, const GrowthSetup& setup,
                                  const std::vector<GrowthReplicate>& replicates);
nlohmann::ordered_json competeJson(const RunFacts& facts, const CompeteSetup& setup,
                                   const std::vector<CompeteReplicate>& replicates);
nlohmann::ordered_json mutantsJson(const RunFacts& facts, const GeneRecord& genome,
                                   const std::vector<ScanRow>& rows,
                                   const std::vector<CompeteSummary>& figures);

// The summary on stdout: the JSON's figures, one "name=value" for each, on lines of a few.
std::string summaryText(const nlohmann::ordered_json& summary);

// A number as the tables write it: six significant digits, nothing for none.
std::string numberText(double value);

}  // namespace tavo::analyze
