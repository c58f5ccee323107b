/*
 * Declares the subcommand's options as plain text, then turns that text into a checked
 * AnalyzeOptions. describe binds the options to the object's strings, the parser fills them, and
 * check reads them, so the calls must come in that order. An empty string stands for an option not
 * given and leaves the default in place. Each value is checked alone first, and the rules between
 * options are applied at the end.
 */
#include "simulator/analyze/options.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <limits>

#include "shared/numbers.h"
#include "simulator/analyze/assays.h"
#include "simulator/analyze/genometext.h"
#include "simulator/commandline.h"
#include "simulator/core/genetics.h"
#include "simulator/optionvalues.h"

namespace tavo {

namespace {

// Text that reads as a genome is taken as one before a file name is considered, so a cell file
// named with 40 hex digits cannot be given this way. With hexOnly other text is refused; without
// it, it is kept as a file name and not opened here.
GenomeSource genomeFrom(const std::string& option, const std::string& text, bool hexOnly) {
  if (const auto genes = genesFromHex(text)) {
    if (*genes == GeneRecord{}) throw UsageError(option + ": twenty zero genes are no cell");
    return {genes, ""};
  }
  if (hexOnly) throw BadValue(option, text);
  return {std::nullopt, text};
}

// "0.25", "1", "1.0": a density from 0 (exclusive) to 1.
double densityFor(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The end pointer must reach the end of the text, so "0.5x" is refused. Writing the test as
  // !(value > 0) also turns away NaN, which compares false with everything.
  if (text.empty() || end != text.c_str() + text.size() || !(value > 0) || value > 1)
    throw BadValue("--density", text);
  return value;
}

// Reads "3,7" as genes 3 and 7, in that order, which pairRows keeps as its outer and inner loop.
// Equal genes are refused because a pair needs two separate changes.
std::pair<int, int> pairFor(const std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) throw BadValue("--pairs", text);
  const auto first = decimalNumber(std::string_view(text).substr(0, comma), geneCount);
  const auto second = decimalNumber(std::string_view(text).substr(comma + 1), geneCount);
  if (!first || !second || *first < 1 || *second < 1 || *first == *second)
    throw BadValue("--pairs", text);
  return {static_cast<int>(*first), static_cast<int>(*second)};
}

// "60x60": the rows and columns of every trial's world; a refusal says what a size may be.
WorldSize sizeFor(const std::string& text) {
  const std::optional<WorldSize> size = worldSizeIn(text);
  if (!size) throw UsageError("invalid value for --size: '" + text + "': " + worldSizeBounds());
  return *size;
}

std::int16_t mutationFor(const std::string& text) {
  const std::optional<std::int16_t> frequency = mutationFrequencyIn(text);
  if (!frequency) throw BadValue("--mutation", text);
  return *frequency;
}

// An option given with an empty value therefore counts as not given.
std::optional<std::string> named(const std::string& name) {
  return name.empty() ? std::nullopt : std::optional(name);
}

}  // namespace

// The parser writes into this object's members, so it must stay alive and in place until the
// command line has been parsed. Keeping the values as text lets check tell a missing option from
// one given at its default, and name the option in a refusal.
CLI::App* AnalyzeCommandLine::describe(CLI::App& app) {
  CLI::App* run = app.add_subcommand(
      "analyze", "measure a genome's growth, compete two genomes, or scan a genome's mutants");
  // Limiting the assay to these three names is what allows check to take anything other than
  // growth and compete as mutants.
  run->add_option("assay", assay_, "growth, compete or mutants")
      ->required()
      ->check(CLI::IsMember({"growth", "compete", "mutants"}));
  run->add_option("--genes", genes_, "the genome as 40 hex digits, gene 1 first")
      ->type_name("HEX40");
  run->add_option("--cell", cell_, "the genome of a cell file")->type_name("FILE");
  run->add_option("--against", against_, "compete: the second genome (B), HEX40 or a cell file")
      ->type_name("GENOME");
  const std::string classic = std::to_string(classicRows) + "x" + std::to_string(classicColumns);
  run->add_option("--size", size_, "every trial's world, ROWS x COLUMNS (default " + classic + ")")
      ->type_name("ROWSxCOLUMNS");
  run->add_option("--map", map_, "the terrain, a map for the size (default: the start-up world's)")
      ->type_name("FILE");
  run->add_option("--mutation", mutation_, "the mutation frequency (default 1: copies)")
      ->type_name("M");
  run->add_option("--cycles", cycles_, "run each trial T cycles (default 1000)")->type_name("T");
  run->add_option("--replicates", replicates_, "R replicates (default 20; for each mutant 5)")
      ->type_name("R");
  run->add_option("--seed", seed_, "the run's seed (default: from the clock, shown)")
      ->type_name("S");
  run->add_option("--every", every_,
                  "growth, compete: a time series of every K-th cycle in the JSON")
      ->type_name("K");
  run->add_option("--founders", founders_, "growth: N founders (default 1)")->type_name("N");
  run->add_option("--density", density_,
                  "compete, mutants: the share of positions filled at "
                  "the start (default 1.0)")
      ->type_name("D");
  run->add_option("--window", window_, "compete, mutants: s over the first W cycles (default 25)")
      ->type_name("W");
  run->add_flag("--knockouts", knockouts_,
                "mutants: also each gene at the least value of its range");
  run->add_option("--pairs", pairs_, "mutants: every pair of values of genes G and H instead")
      ->type_name("G,H");
  run->add_option("--csv", csv_, "the table of replicates (or of mutants)")->type_name("FILE");
  run->add_option("--json", json_, "the summary as JSON")->type_name("FILE");
  run->add_option("--jobs", jobs_, "run trials on N threads (default: every core)")->type_name("N");
  run->add_option("--shard", shard_, "run only the I-th of N blocks of the table")
      ->type_name("I/N");
  run->footer(
      "Prints a summary on stdout. Exit status: 0 done, 1 a failure, 2 bad arguments.\n"
      "Every figure: see tavo-analyze(1).");
  return run;
}

namespace {

// Reads "2/5" as the second of five blocks. An index of at least 1 and at most the count also
// rules out a count of 0. The options are written only once both numbers hold.
void checkShard(const std::string& text, AnalyzeOptions& options) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) throw BadValue("--shard", text);
  const auto index = decimalNumber(std::string_view(text).substr(0, slash), 1000000);
  const auto count = decimalNumber(std::string_view(text).substr(slash + 1), 1000000);
  if (!index || !count || *index < 1 || *index > *count) throw BadValue("--shard", text);
  options.shardIndex = *index;
  options.shardCount = *count;
}

// Takes two flags for options whose presence the values cannot show: founders is 1 whether it was
// given or left out.
void checkAssayOptions(const AnalyzeOptions& options, bool againstGiven, bool foundersGiven) {
  const bool growth = options.assay == Assay::growth;
  const bool mutants = options.assay == Assay::mutants;
  // One inequality catches both mistakes: --against with another assay, and compete without it.
  if ((options.assay == Assay::compete) != againstGiven)
    throw UsageError(againstGiven ? "--against is for compete" : "compete needs --against");
  if (foundersGiven && !growth) throw UsageError("--founders is for growth");
  // A scan's table and summary hold no time series: one would only slow its trials down.
  if (mutants && options.every != 0) throw UsageError("--every is for growth and compete");
  if ((options.knockouts || options.pairs) && !mutants)
    throw UsageError("--knockouts and --pairs are for mutants");
  if (options.knockouts && options.pairs)
    throw UsageError("--knockouts and --pairs are two scans: give one");
  // The defaults are compared too, so compete with --cycles 10 and no --window is refused, as 25
  // exceeds 10. Growth has no window and is let through with the same cycles.
  if (!growth && options.window > options.cycles)
    throw UsageError("--window must not exceed --cycles");
}

}  // namespace

AnalyzeOptions AnalyzeCommandLine::check() const {
  AnalyzeOptions options;
  options.assay = assay_ == "growth"    ? Assay::growth
                  : assay_ == "compete" ? Assay::compete
                                        : Assay::mutants;
  // The two tests are equal when both options are given and when neither is, and both cases are
  // refused.
  if (genes_.empty() == cell_.empty()) throw UsageError("exactly one of --genes and --cell");
  options.genome =
      genes_.empty() ? GenomeSource{std::nullopt, cell_} : genomeFrom("--genes", genes_, true);
  if (!against_.empty()) options.against = genomeFrom("--against", against_, false);
  // Must be read before --founders, whose upper limit is the number of positions in this size.
  if (!size_.empty()) options.size = sizeFor(size_);
  options.map = named(map_);
  if (!mutation_.empty()) options.mutation = mutationFor(mutation_);
  if (!cycles_.empty()) options.cycles = numberFor("--cycles", cycles_, 1, analyze::largestCycles);
  // Set before --replicates is read, so that a number given there replaces the 5.
  if (options.assay == Assay::mutants) options.replicates = 5;
  if (!replicates_.empty())
    options.replicates = numberFor("--replicates", replicates_, 1, analyze::mostReplicates);
  // Zero is a valid seed, so a seed left out stays an empty optional and is not confused with it.
  if (!seed_.empty())
    options.seed = numberFor("--seed", seed_, 0, std::numeric_limits<std::uint64_t>::max());
  // Starts at 1 because 0 in the options means no series and later serves as the sign that the
  // option was left out.
  if (!every_.empty()) options.every = numberFor("--every", every_, 1, analyze::largestCycles);
  if (!founders_.empty())
    options.founders = static_cast<int>(
        numberFor("--founders", founders_, 1, std::uint64_t(options.size.positions())));
  if (!density_.empty()) options.density = densityFor(density_);
  if (!window_.empty()) options.window = numberFor("--window", window_, 1, analyze::largestCycles);
  options.knockouts = knockouts_;
  if (!pairs_.empty()) options.pairs = pairFor(pairs_);
  options.csv = named(csv_);
  options.json = named(json_);
  // The 0 that stands for every core comes only from leaving the option out; typing 0 is refused.
  if (!jobs_.empty())
    options.jobs = static_cast<unsigned>(numberFor("--jobs", jobs_, 1, analyze::mostJobs));
  if (!shard_.empty()) checkShard(shard_, options);
  // Comes last, since the window is compared with the cycles and both must have their final values
  // by then.
  checkAssayOptions(options, !against_.empty(), !founders_.empty());
  return options;
}

}  // namespace tavo
