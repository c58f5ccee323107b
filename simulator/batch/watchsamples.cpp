#include "simulator/batch/watchsamples.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tavo {

std::vector<CladeShare> largestClades(const Lineage& lineage, std::size_t limit) {
  // Ancestors stand before their descendants in order of id, so one pass backwards adds every
  // clade into its ancestor's.
  const std::vector<std::int32_t> order = taxaInOrder(lineage);
  std::vector<std::int64_t> cells(lineage.taxa.size(), 0);
  for (const std::int32_t slot : order)
    cells[std::size_t(slot)] = lineage.taxa[std::size_t(slot)].numOrgs;
  for (auto at = order.rbegin(); at != order.rend(); ++at) {
    const std::int32_t ancestor = lineage.taxa[std::size_t(*at)].ancestor;
    if (ancestor != noTaxon) cells[std::size_t(ancestor)] += cells[std::size_t(*at)];
  }
  std::vector<std::int32_t> candidates;
  for (const std::int32_t slot : order) {
    const std::int32_t ancestor = lineage.taxa[std::size_t(slot)].ancestor;
    const std::int64_t own = cells[std::size_t(slot)];
    if (own > 0 && (ancestor == noTaxon || own < cells[std::size_t(ancestor)]))
      candidates.push_back(slot);
  }
  // Stable: among clades of equal size the older (smaller id) comes first.
  std::stable_sort(candidates.begin(), candidates.end(), [&](std::int32_t a, std::int32_t b) {
    return cells[std::size_t(a)] > cells[std::size_t(b)];
  });
  if (candidates.size() > limit) candidates.resize(limit);

  std::vector<bool> chosen(lineage.taxa.size(), false);
  for (const std::int32_t slot : candidates) chosen[std::size_t(slot)] = true;
  std::vector<CladeShare> clades;
  for (const std::int32_t slot : candidates) {
    const Taxon& taxon = lineage.taxa[std::size_t(slot)];
    std::int32_t above = taxon.ancestor;
    while (above != noTaxon && !chosen[std::size_t(above)])
      above = lineage.taxa[std::size_t(above)].ancestor;
    clades.push_back({taxon.id, above == noTaxon ? 0 : lineage.taxa[std::size_t(above)].id,
                      lineage.taxa[std::size_t(taxon.root)].id, cells[std::size_t(slot)]});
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
