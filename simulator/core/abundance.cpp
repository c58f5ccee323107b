/*
 * Writes the living taxa's cell counts as table rows and recovers the taxon ids from such rows.
 * For one cycle, small taxa are first folded upward, the resulting rows are sorted and marked, and
 * only then is each row's nearest marked ancestor looked up. The marks are the state carried from
 * cycle to cycle; a run that goes on with an existing table rebuilds them by passing the ids read
 * from its text to markAbundanceRows.
 */
#include "simulator/core/abundance.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace tavo {

namespace {

// Must differ from noTaxon, which is an answer the memo also keeps: no ancestor has a row.
constexpr std::int32_t unknown = -2;

void appendInteger(std::string& text, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

const Taxon& taxonOf(const Lineage& lineage, std::int32_t slot) {
  return lineage.taxa[std::size_t(slot)];
}

// The first taxon from `slot` up its line of descent for which `stops` holds, or what `atRoot`
// gives for the root when none does. Each answer is kept in `memo`, so that a cycle's walks
// together visit each taxon of the lineage once: a line of descent is deep, and the living
// taxa share most of theirs.
template <typename Stops, typename AtRoot>
std::int32_t firstUpward(const Lineage& lineage, std::int32_t slot, std::vector<std::int32_t>& memo,
                         Stops stops, AtRoot atRoot) {
  // The taxa passed on this walk, which all share its answer. A memo is valid for one `stops` and
  // `atRoot` pair only, hence a separate one for folding and for row ancestors.
  std::vector<std::int32_t> path;
  std::int32_t found = unknown;
  for (std::int32_t at = slot;;) {
    if (memo[std::size_t(at)] != unknown) {
      found = memo[std::size_t(at)];
      break;
    }
    path.push_back(at);
    if (stops(at)) {
      found = at;
      break;
    }
    const std::int32_t ancestor = taxonOf(lineage, at).ancestor;
    if (ancestor == noTaxon) {
      found = atRoot(at);
      break;
    }
    at = ancestor;
  }
  for (const std::int32_t each : path) memo[std::size_t(each)] = found;
  return found;
}

}  // namespace

std::string abundanceHeaderLine() { return "cycle,taxon,ancestor,root,cells\n"; }

void appendAbundanceRows(std::string& text, const Lineage& lineage, double cycle,
                         std::int64_t smallestCount, AbundanceMarks& marks) {
  const std::size_t slots = lineage.taxa.size();
  // New slots get 0 for "no row yet", which counts on no taxon having id 0.
  if (marks.rowedId.size() < slots) marks.rowedId.resize(slots, 0);
  const auto held = [&](std::int32_t slot) {
    return taxonOf(lineage, slot).numOrgs >= smallestCount;
  };
  const auto itself = [](std::int32_t slot) { return slot; };

  // Where each living taxon's cells go: to itself, or folded upward.
  std::vector<std::int64_t> cells(slots, 0);
  std::vector<std::int32_t> foldMemo(slots, unknown);
  std::vector<std::int32_t> rows;
  for (const std::int32_t slot : lineage.living) {
    const Taxon& taxon = taxonOf(lineage, slot);
    std::int32_t target = slot;
    // With a smallest count of 5, take a root A of 10 cells, its child B of 3 and B's child C of
    // 2. B folds into A; C passes B, which is too small, and also reaches A, so A's row says 15. A
    // small root has nowhere to go and keeps its own row.
    if (!held(slot) && taxon.ancestor != noTaxon)
      target = firstUpward(lineage, taxon.ancestor, foldMemo, held, itself);
    // A total of 0 means the target is not listed yet, so each living taxon must hold at least one
    // cell or a row could be listed twice.
    if (cells[std::size_t(target)] == 0) rows.push_back(target);
    cells[std::size_t(target)] += taxon.numOrgs;
  }
  std::sort(rows.begin(), rows.end(), [&](std::int32_t a, std::int32_t b) {
    return taxonOf(lineage, a).id < taxonOf(lineage, b).id;
  });
  // All rows are marked before any ancestor is looked up, so an ancestor that gets its first row
  // in this very cycle is found too.
  for (const std::int32_t slot : rows) marks.rowedId[std::size_t(slot)] = taxonOf(lineage, slot).id;

  // Comparing ids, not just testing for a mark, keeps a reused slot from passing for the taxon
  // that held it before.
  const auto rowed = [&](std::int32_t slot) {
    return marks.rowedId[std::size_t(slot)] == taxonOf(lineage, slot).id;
  };
  const auto none = [](std::int32_t) { return noTaxon; };
  std::vector<std::int32_t> rowedMemo(slots, unknown);
  for (const std::int32_t slot : rows) {
    const Taxon& taxon = taxonOf(lineage, slot);
    const std::int32_t ancestor =
        taxon.ancestor == noTaxon ? noTaxon
                                  : firstUpward(lineage, taxon.ancestor, rowedMemo, rowed, none);
    appendInteger(text, static_cast<std::int64_t>(cycle));
    text += ',';
    appendInteger(text, std::int64_t(taxon.id));
    text += ',';
    if (ancestor != noTaxon) appendInteger(text, std::int64_t(taxonOf(lineage, ancestor).id));
    text += ',';
    appendInteger(text, std::int64_t(taxonOf(lineage, taxon.root).id));
    text += ',';
    appendInteger(text, cells[std::size_t(slot)]);
    text += '\n';
  }
}

void markAbundanceRows(const Lineage& lineage, const std::vector<std::uint64_t>& ids,
                       AbundanceMarks& marks) {
  std::vector<std::uint64_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  if (marks.rowedId.size() < lineage.taxa.size()) marks.rowedId.resize(lineage.taxa.size(), 0);
  for (std::size_t slot = 0; slot < lineage.taxa.size(); ++slot) {
    const Taxon& taxon = lineage.taxa[slot];
    // A slot not in use is passed over, whatever id it still holds.
    if (taxon.inUse && std::binary_search(sorted.begin(), sorted.end(), taxon.id))
      marks.rowedId[slot] = taxon.id;
  }
}

std::vector<std::uint64_t> abundanceRowTaxa(const std::string& text) {
  std::vector<std::uint64_t> ids;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) continue;
    // The second field: "40,7,3,1,12" gives 7. Without a second comma the length is huge and
    // substr cuts it to the rest of the line.
    const std::string_view field = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
    std::uint64_t id = 0;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), id);
    // The whole field must be a number, which is what drops the header's "taxon". A taxon with
    // rows at several cycles is listed once for each.
    if (result.ec == std::errc() && result.ptr == field.data() + field.size() && !field.empty())
      ids.push_back(id);
  }
  return ids;
}

}  // namespace tavo
