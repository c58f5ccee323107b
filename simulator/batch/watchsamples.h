#pragma once
// What a watched run remembers of its past for a viewer: the log's values and the largest
// clades at sampled cycles. Samples are taken every `stride` cycles; when the samples reach
// their limit the stride doubles and those off it go, so that they span the whole run in
// bounded memory and a sample costs less the longer the run goes.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/statisticsrecord.h"
#include "simulator/core/taxa.h"

namespace tavo {

// A clade (a taxon and all below it) at one sample: its taxon's id, the id of the nearest
// ancestor that is one of the sample's clades too (0 for none), its root's id and its cells.
struct CladeShare {
  std::uint64_t taxon = 0;
  std::uint64_t parent = 0;
  std::uint64_t root = 0;
  std::int64_t cells = 0;

  bool operator==(const CladeShare&) const = default;
};

// The largest clades of a lineage, at most `limit`, largest first (by id among equals). Only a
// clade that splits its ancestor's counts: a taxon whose clade holds every cell of its
// ancestor's clade would show the same band again.
std::vector<CladeShare> largestClades(const Lineage& lineage, std::size_t limit);

struct WatchSample {
  std::uint64_t cyclesDone = 0;  // by the run when it was taken
  StatisticsRecord record;
  std::vector<CladeShare> clades;  // in the samples of the clades
};

// The samples of one kind. Besides the limit of what is kept, a limit of samples between two
// writes of the files: a run that takes more doubles its stride at once, so that a fast run
// samples no more often in wall time than a slow one.
class WatchSamples {
 public:
  explicit WatchSamples(std::size_t limit = 512, std::size_t perWrite = 64)
      : limit_(limit), perWrite_(perWrite) {}

  // Whether the cycles done so far call for a sample.
  bool due(std::uint64_t cyclesDone) const { return cyclesDone % stride_ == 0; }
  void add(WatchSample sample);
  // The files were written.
  void written() { sinceWrite_ = 0; }

  const std::vector<WatchSample>& samples() const { return samples_; }
  std::uint64_t stride() const { return stride_; }

 private:
  std::size_t limit_;
  std::size_t perWrite_;
  std::size_t sinceWrite_ = 0;
  std::uint64_t stride_ = 1;
  std::vector<WatchSample> samples_;
};

// The samples' records as the log's CSV: its header line, then one line a sample.
std::string seriesCsv(const WatchSamples& samples);

// {"samples":[{"cycle":C,"individuals":N,"clades":[[taxon,parent,root,cells],...]},...]}
std::string cladesJson(const WatchSamples& samples);

}  // namespace tavo
