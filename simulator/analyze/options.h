#pragma once
// The options of `tavo analyze growth|compete|mutants`, and their reading from the command line.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "shared/basictypes.h"
#include "shared/worldsize.h"

namespace CLI {
class App;
}

namespace tavo {

enum class Assay { growth, compete, mutants };

// A genome as given: 40 hexadecimal digits, or a cell file to read.
struct GenomeSource {
  std::optional<GeneRecord> genes;
  std::string cellFile;
};

struct AnalyzeOptions {
  Assay assay = Assay::growth;
  GenomeSource genome;
  std::optional<GenomeSource> against;  // compete's B
  WorldSize size = classicSize;         // every trial's world
  std::optional<std::string> map;
  std::int16_t mutation = 1;
  std::uint64_t cycles = 1000;
  std::uint64_t replicates = 20;  // 5 for mutants unless given
  std::optional<std::uint64_t> seed;
  std::uint64_t every = 0;
  int founders = 1;
  double density = 1.0;
  std::uint64_t window = 25;
  bool knockouts = false;
  std::optional<std::pair<int, int>> pairs;
  std::optional<std::string> csv;
  std::optional<std::string> json;
  unsigned jobs = 0;  // 0: every core
  std::uint64_t shardIndex = 1;
  std::uint64_t shardCount = 1;
};

// Describes `tavo analyze` as a subcommand of `app`, then, once the line is parsed, checks what
// it was given (a CLI::ParseError with exit code 2 names what is wrong).
class AnalyzeCommandLine {
 public:
  CLI::App* describe(CLI::App& app);
  AnalyzeOptions check() const;

 private:
  std::string assay_, genes_, cell_, against_, size_, map_, mutation_, cycles_, replicates_, seed_,
      every_, founders_, density_, window_, pairs_, csv_, json_, jobs_, shard_;
  bool knockouts_ = false;
};

}  // namespace tavo
