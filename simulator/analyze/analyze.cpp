/*
 * Gathers an assay's inputs, runs it and delivers its results. runAnalyze loads the genome, the
 * optional map and the optional second genome before the assay starts, settles the seed and the
 * thread count, and hands them all to runAssay. The helpers report trouble by throwing, and
 * runAnalyze turns FileFailure and Refusal into a message on stderr and an exit status.
 */
#include "simulator/analyze/analyze.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "shared/bytes.h"
#include "shared/cellfile.h"
#include "shared/failures.h"
#include "shared/filefailure.h"
#include "shared/inputfile.h"
#include "shared/mapfile.h"
#include "shared/random.h"
#include "shared/refusal.h"
#include "shared/wholefile.h"
#include "simulator/analyze/assays.h"
#include "simulator/analyze/tables.h"
#include "simulator/core/genetics.h"

namespace tavo {

namespace {

GeneRecord genomeOf(const GenomeSource& source) {
  if (source.genes) return *source.genes;
  const GeneRecord genes = withFile(source.cellFile, [&] { return readCellFile(source.cellFile); });
  // A record equal to a default GeneRecord is refused under the cell file's name. Genes given
  // directly in the options have returned above and skip this check.
  if (genes == GeneRecord{}) throw FileFailure{failure::illegalFunctionCall, source.cellFile};
  return genes;
}

// The terrain of the --map file, read as a batch run reads it, for a world of `size`.
std::string mapOf(const std::string& file, WorldSize size) {
  try {
    return withFile(file, [&] {
      const std::vector<std::uint8_t> bytes = readInputFile(file, smallInputFileLimit);
      return terrainFor(std::string(bytes.begin(), bytes.end()), size);
    });
  } catch (const MapShapeError& error) {
    throw Refusal{file, error.what()};
  }
}

unsigned jobsOf(const AnalyzeOptions& options) {
  if (options.jobs != 0) return options.jobs;
  // hardware_concurrency may return 0 when the count is unknown, so max keeps at least one job.
  return std::max(1U, std::thread::hardware_concurrency());
}

void writeText(const std::optional<std::string>& path, const std::string& text) {
  if (!path) return;
  withFile(*path, [&] {
    writeWholeFile(*path, bytesOf(text), WritePolicy::strict);
    return 0;
  });
}

int failed(const std::string& file, int code) {
  std::fprintf(stderr, "tavo analyze: %s: failure %d: %s\n", file.c_str(), code,
               failureText(code).c_str());
  return 1;
}

}  // namespace

int runAnalyze(const AnalyzeOptions& options) {
  try {
    analyze::AssayInputs inputs;
    inputs.genome = genomeOf(options.genome);
    if (options.map) inputs.map = mapOf(*options.map, options.size);
    if (options.against) inputs.against = genomeOf(*options.against);
    // The optional is tested and not its value, so a given seed of 0 is used as it stands; for
    // jobs, 0 means choose.
    inputs.seed = options.seed ? *options.seed : seedFromClock();
    inputs.jobs = jobsOf(options);
    const analyze::AssayReport report = analyze::runAssay(options, inputs);
    // The order matters on failure: if the JSON file cannot be written, the CSV file already
    // stands and stdout gets no summary.
    writeText(options.csv, report.csv);
    writeText(options.json, report.summary.dump(2) + "\n");
    std::fputs(analyze::summaryText(report.summary).c_str(), stdout);
    if (options.assay == Assay::growth && changedAtBirth(inputs.genome))
      std::printf("note: the tolerance correction changes this genome at its first birth\n");
  } catch (const FileFailure& failure) {
    return failed(failure.file, failure.code);
  } catch (const Refusal& refusal) {
    std::fprintf(stderr, "tavo analyze: %s: %s\n", refusal.file.c_str(), refusal.text.c_str());
    return refusal.status;
  }
  return 0;
}

}  // namespace tavo
