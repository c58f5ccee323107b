// A saved world's lineage from any bytes, as a forged or damaged status file brings it: refused
// or taken, never a crash, and a lineage taken writes files whose times are whole cycle numbers
// and reads back as itself. The world holds four cells; the input is the lineage's bytes up to
// its positions, then the taxon ids of those four cells (the empty positions' zeros are filled
// in), so that the inputs stay short.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shared/basictypes.h"
#include "simulator/core/lineageimage.h"
#include "simulator/core/lineagetext.h"
#include "tests/fuzz/fuzzinput.h"

namespace {

using tavo::fuzzing::check;

constexpr int cellPositions[] = {1, 2, 921, 1840};

tavo::GeneStore worldCells() {
  tavo::GeneStore store = tavo::GeneStore::inMemory();
  for (const int position : cellPositions) {
    tavo::GeneRecord genes{};
    genes.fill(static_cast<std::uint8_t>(position % 3 + 1));
    store.write(position, genes);
  }
  return store;
}

// The input with the empty positions' zero ids put in.
std::vector<std::uint8_t> lineageBytes(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t cellWords = std::size(cellPositions) * 8;
  const std::size_t head = size > cellWords ? size - cellWords : 0;
  std::vector<std::uint8_t> bytes(data, data + head);
  std::vector<std::uint8_t> positions(tavo::classicPositions * 8, 0);
  for (std::size_t k = 0; k < std::size(cellPositions); ++k) {
    const std::size_t from = head + k * 8;
    if (from >= size) break;
    const std::size_t length = std::min<std::size_t>(8, size - from);
    std::memcpy(positions.data() + std::size_t(cellPositions[k] - 1) * 8, data + from, length);
  }
  bytes.insert(bytes.end(), positions.begin(), positions.end());
  return bytes;
}

// Every time in the phylogeny's origin_time and destruction_time columns is digits or "inf".
bool wholeTimes(const std::string& csv) {
  std::size_t line = csv.find('\n') + 1;
  while (line < csv.size()) {
    const std::size_t end = csv.find('\n', line);
    const std::string row = csv.substr(line, end - line);
    std::vector<std::string> fields(1);
    for (const char c : row) {
      if (c == ',') {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    if (fields.size() < 4) return false;
    for (const std::string& time : {fields[2], fields[3]}) {
      if (time == "inf") continue;
      if (time.empty() || time.size() > 16 ||
          !std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    }
    line = end == std::string::npos ? csv.size() : end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tavo::GeneStore cells = worldCells();
  const std::vector<std::uint8_t> bytes = lineageBytes(data, size);
  for (const tavo::TaxaKept kept : {tavo::TaxaKept::all, tavo::TaxaKept::ancestry}) {
    const std::optional<tavo::Lineage> lineage = tavo::decodeLineage(bytes, cells, kept);
    if (!lineage) continue;
    const std::string phylogeny = tavo::phylogenyCsv(*lineage);
    check(wholeTimes(phylogeny), "a lineage taken prints its times as whole cycle numbers");
    std::string files = phylogeny + tavo::newickText(*lineage);
    tavo::appendDiversityRow(files, *lineage, 5);
    const std::vector<std::uint8_t> again = tavo::encodeLineage(*lineage);
    const std::optional<tavo::Lineage> reread = tavo::decodeLineage(again, cells, kept);
    check(reread.has_value(), "a lineage taken is written as one that reads back");
    std::string filesAgain = tavo::phylogenyCsv(*reread) + tavo::newickText(*reread);
    tavo::appendDiversityRow(filesAgain, *reread, 5);
    check(files == filesAgain, "a lineage read back writes the same files");
  }
  return 0;
}
