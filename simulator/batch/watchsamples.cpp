#include "simulator/batch/watchsamples.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

namespace tavo {

namespace {

// The slots of the living taxa and of all their ancestors, in order of id, so that ancestors
// stand before their descendants: the only taxa whose clades hold cells. A lineage that keeps
// every taxon ever born holds far more; walking up from the living costs what the living tree
// holds, not what the run has made.
std::vector<std::int32_t> livingTree(const Lineage& lineage) {
  std::unordered_set<std::int32_t> seen;
  std::vector<std::int32_t> slots;
  for (std::int32_t slot : lineage.living) {
    while (slot != noTaxon && seen.insert(slot).second) {
      slots.push_back(slot);
      slot = lineage.taxa[std::size_t(slot)].ancestor;
    }
  }
  std::sort(slots.begin(), slots.end(), [&](std::int32_t a, std::int32_t b) {
    return lineage.taxa[std::size_t(a)].id < lineage.taxa[std::size_t(b)].id;
  });
  return slots;
}

}  // namespace

std::vector<CladeShare> largestClades(const Lineage& lineage, std::size_t limit) {
  const std::vector<std::int32_t> order = livingTree(lineage);
  // Each taxon's cells with all below it, by its place in `order`; one pass backwards adds
  // every clade into its ancestor's.
  std::unordered_map<std::int32_t, std::size_t> placeOf;
  for (std::size_t at = 0; at < order.size(); ++at) placeOf.emplace(order[at], at);
  std::vector<std::int64_t> cells(order.size(), 0);
  std::vector<std::size_t> ancestorPlace(order.size(), order.size());
  for (std::size_t at = 0; at < order.size(); ++at) {
    const Taxon& taxon = lineage.taxa[std::size_t(order[at])];
    cells[at] = taxon.numOrgs;
    if (taxon.ancestor != noTaxon) ancestorPlace[at] = placeOf.at(taxon.ancestor);
  }
  for (std::size_t at = order.size(); at-- > 0;)
    if (ancestorPlace[at] < order.size()) cells[ancestorPlace[at]] += cells[at];
  std::vector<std::size_t> candidates;
  for (std::size_t at = 0; at < order.size(); ++at) {
    const bool root = ancestorPlace[at] == order.size();
    if (cells[at] > 0 && (root || cells[at] < cells[ancestorPlace[at]])) candidates.push_back(at);
  }
  // Stable: among clades of equal size the older (smaller id) comes first.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](std::size_t a, std::size_t b) { return cells[a] > cells[b]; });
  if (candidates.size() > limit) candidates.resize(limit);

  std::vector<bool> chosen(order.size(), false);
  for (const std::size_t at : candidates) chosen[at] = true;
  std::vector<CladeShare> clades;
  for (const std::size_t at : candidates) {
    const Taxon& taxon = lineage.taxa[std::size_t(order[at])];
    std::size_t above = ancestorPlace[at];
    while (above < order.size() && !chosen[above]) above = ancestorPlace[above];
    const std::uint64_t parent =
        above < order.size() ? lineage.taxa[std::size_t(order[above])].id : 0;
    clades.push_back({taxon.id, parent, lineage.taxa[std::size_t(taxon.root)].id, cells[at]});
  }
  return clades;
}

void WatchSamples::add(WatchSample sample) {
  samples_.push_back(std::move(sample));
  if (++sinceWrite_ >= perWrite_) {
    stride_ *= 2;
    sinceWrite_ = 0;
  }
  while (samples_.size() >= limit_) {
    stride_ *= 2;
    std::erase_if(samples_,
                  [&](const WatchSample& each) { return each.cyclesDone % stride_ != 0; });
  }
}

std::string seriesCsv(const WatchSamples& samples) {
  std::string text = csvHeaderLine();
  for (const WatchSample& sample : samples.samples()) appendCsvLine(text, sample.record);
  return text;
}

std::string cladesJson(const WatchSamples& samples) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const WatchSample& sample : samples.samples()) {
    nlohmann::ordered_json clades = nlohmann::ordered_json::array();
    for (const CladeShare& clade : sample.clades)
      clades.push_back({clade.taxon, clade.parent, clade.root, clade.cells});
    nlohmann::ordered_json entry;
    entry["cycle"] = static_cast<std::uint64_t>(sample.record.cycleNumber);
    entry["individuals"] = sample.record.individuals;
    entry["clades"] = std::move(clades);
    all.push_back(std::move(entry));
  }
  nlohmann::ordered_json document;
  document["samples"] = std::move(all);
  return document.dump() + "\n";
}

}  // namespace tavo
