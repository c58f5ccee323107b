#include "plotter/muller.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>
#include <unordered_map>

#include "plotter/graphics/framebuffer.h"
#include "shared/posixfile.h"

namespace tavo {

namespace {

constexpr std::string_view header = "cycle,taxon,ancestor,root,cells";
constexpr int columns = mullerRight - mullerLeft + 1;
constexpr int bandHeight = mullerBottom - mullerTop + 1;
// The share of the cells a clade must reach at some shown cycle for a shade of its own.
constexpr double visibleShare = 0.02;
// How many clades below the roots have a shade of their own: the largest by share.
constexpr std::size_t shadedClades = 16;

// Calls `each` with every whole line of the file (without its line end); an incomplete last
// line, as a running run leaves it, is not read.
template <typename Each>
void forEachLine(const std::string& path, Each each) {
  PosixFile file(path, OpenMode::readOnly);
  std::vector<std::uint8_t> buffer(1 << 16);
  std::string pending;
  for (;;) {
    const std::size_t got = file.read(buffer);
    if (got == 0) break;
    pending.append(reinterpret_cast<const char*>(buffer.data()), got);
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
      each(std::string_view(pending).substr(start, end - start));
    pending.erase(0, start);
  }
}

struct Row {
  std::uint64_t cycle = 0;
  std::uint64_t taxon = 0;
  std::uint64_t ancestor = 0;  // 0 for none
  std::uint64_t root = 0;
  std::int64_t cells = 0;
};

bool readNumber(std::string_view field, std::uint64_t& value) {
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  return !field.empty() && result.ec == std::errc() && result.ptr == field.data() + field.size();
}

bool parseRow(std::string_view line, Row& row) {
  std::array<std::string_view, 5> fields;
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    const std::size_t comma = line.find(',', start);
    if (count == fields.size()) return false;
    fields[count] = line.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  std::uint64_t cells = 0;
  if (count != 4 || !readNumber(fields[0], row.cycle) || !readNumber(fields[1], row.taxon) ||
      !readNumber(fields[3], row.root) || !readNumber(fields[4], cells) || row.taxon == 0 ||
      row.root == 0)
    return false;
  row.ancestor = 0;
  if (!fields[2].empty() &&
      (!readNumber(fields[2], row.ancestor) || row.ancestor == 0 || row.ancestor >= row.taxon))
    return false;
  row.cells = static_cast<std::int64_t>(cells);
  return row.root <= row.taxon;
}

// Each row of the file after its header, checked.
template <typename Each>
void forEachRow(const std::string& path, Each each) {
  bool first = true;
  forEachLine(path, [&](std::string_view line) {
    if (first) {
      if (line != header) throw NotAnAbundanceFile{path};
      first = false;
      return;
    }
    Row row;
    if (!parseRow(line, row)) throw NotAnAbundanceFile{path};
    each(row);
  });
  if (first) throw NotAnAbundanceFile{path};
}

struct Known {
  std::uint64_t ancestor = 0;
  std::uint64_t root = 0;
};

// The tree of the file: each taxon under the ancestor its latest row names (the nearest, as
// later rows name nearer ones), a taxon without one under its root.
void buildTree(MullerData& data, const std::unordered_map<std::uint64_t, Known>& known,
               std::unordered_map<std::uint64_t, std::int32_t>& indexOf) {
  std::vector<std::uint64_t> ids;
  ids.reserve(known.size());
  for (const auto& [id, what] : known) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  data.taxa.resize(ids.size());
  for (std::size_t k = 0; k < ids.size(); ++k) indexOf[ids[k]] = static_cast<std::int32_t>(k);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    MullerTaxon& taxon = data.taxa[k];
    const Known& what = known.at(ids[k]);
    taxon.id = ids[k];
    const std::uint64_t above = what.ancestor != 0 ? what.ancestor : what.root;
    taxon.parent = above != 0 && above != taxon.id ? indexOf.at(above) : -1;
    taxon.root =
        taxon.parent < 0 ? static_cast<std::int32_t>(k) : data.taxa[std::size_t(taxon.parent)].root;
    taxon.depth = taxon.parent < 0 ? 0 : data.taxa[std::size_t(taxon.parent)].depth + 1;
  }
}

// The cycle a column shows: the last cycle of the file at or before the column's place on
// the axis.
void chooseColumns(MullerData& data) {
  data.columnCycle.assign(columns, -1);
  data.shownIndex.assign(data.cycles.size(), -1);
  if (data.cycles.empty()) return;
  const double first = double(data.cycles.front());
  const double span = double(data.cycles.back()) - first;
  std::int32_t shown = 0;
  for (int column = 0; column < columns; ++column) {
    const double at = first + span * column / (columns - 1);
    const auto after = std::upper_bound(data.cycles.begin(), data.cycles.end(),
                                        static_cast<std::uint64_t>(std::floor(at + 1e-9)));
    const auto index = static_cast<std::int32_t>(after - data.cycles.begin()) - 1;
    data.columnCycle[std::size_t(column)] = index;
    if (data.shownIndex[std::size_t(index)] < 0) data.shownIndex[std::size_t(index)] = shown++;
  }
  data.cells.assign(std::size_t(shown), {});
}

}  // namespace

MullerData readAbundanceFile(const std::string& path) {
  MullerData data;
  std::unordered_map<std::uint64_t, Known> known;
  forEachRow(path, [&](const Row& row) {
    if (data.cycles.empty() || data.cycles.back() != row.cycle) {
      if (!data.cycles.empty() && row.cycle < data.cycles.back()) throw NotAnAbundanceFile{path};
      data.cycles.push_back(row.cycle);
    }
    known[row.taxon] = {row.ancestor, row.root};
    if (row.ancestor != 0) known.try_emplace(row.ancestor, Known{0, row.root});
    known.try_emplace(row.root, Known{0, row.root});
  });
  std::unordered_map<std::uint64_t, std::int32_t> indexOf;
  buildTree(data, known, indexOf);
  chooseColumns(data);
  // The second pass keeps the own cells of the shown cycles, as (taxon, cells) pairs.
  std::vector<std::vector<std::pair<std::int32_t, std::int64_t>>> rows(data.cells.size());
  std::size_t cycle = 0;
  forEachRow(path, [&](const Row& row) {
    while (cycle < data.cycles.size() && data.cycles[cycle] < row.cycle) ++cycle;
    if (cycle >= data.cycles.size()) return;  // written since the first pass
    const std::int32_t shown = data.shownIndex[cycle];
    if (shown < 0) return;
    const auto taxon = indexOf.find(row.taxon);
    if (taxon != indexOf.end()) rows[std::size_t(shown)].push_back({taxon->second, row.cells});
  });
  for (std::size_t shown = 0; shown < rows.size(); ++shown) {
    data.cells[shown].reserve(rows[shown].size() * 2);
    for (const auto& [taxon, cells] : rows[shown]) {
      data.cells[shown].push_back(taxon);
      data.cells[shown].push_back(cells);
    }
  }
  return data;
}

int mullerColour(int rootRank, int depth, int x, int y) {
  // The palette's hues, each as its dark and its light colour.
  static constexpr std::array<std::array<int, 2>, 7> hues = {
      {{2, 10}, {1, 9}, {4, 12}, {5, 13}, {3, 11}, {6, 14}, {8, 7}}};
  const auto& hue = hues[std::size_t(rootRank) % hues.size()];
  const bool odd = ((x + y) & 1) != 0;
  switch (depth % 4) {
    case 0: return hue[0];
    case 1: return odd ? hue[1] : hue[0];
    case 2: return hue[1];
    default: return odd ? 15 : hue[1];
  }
}

namespace {

struct Band {
  std::int32_t taxon = 0;
  int top = 0;
  int bottom = 0;  // included; below `top` for a band too thin to show
};

class MullerDrawing {
 public:
  MullerDrawing(const MullerData& data) : data_(data), totals_(data.taxa.size(), 0) {
    children_.resize(data.taxa.size());
    for (std::size_t k = 0; k < data.taxa.size(); ++k)
      if (data.taxa[k].parent >= 0)
        children_[std::size_t(data.taxa[k].parent)].push_back(static_cast<std::int32_t>(k));
  }

  // The clades' sums of cells at a shown cycle; the cells of the whole world.
  std::int64_t sumUp(std::size_t shown) {
    std::fill(totals_.begin(), totals_.end(), 0);
    const std::vector<std::int64_t>& pairs = data_.cells[shown];
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2)
      totals_[std::size_t(pairs[k])] += pairs[k + 1];
    std::int64_t world = 0;
    for (std::size_t k = data_.taxa.size(); k-- > 0;) {
      const std::int32_t parent = data_.taxa[k].parent;
      if (parent >= 0)
        totals_[std::size_t(parent)] += totals_[k];
      else
        world += totals_[k];
    }
    return world;
  }

  // The bands of the clades at the shown cycle summed last, outermost first.
  std::vector<Band> layOut(std::int64_t world) const {
    std::vector<Band> bands;
    if (world <= 0) return bands;
    struct Place {
      std::int32_t taxon;
      double start;
    };
    std::vector<Place> stack;
    double start = 0;
    std::vector<std::int32_t> roots;
    for (std::size_t k = 0; k < data_.taxa.size(); ++k)
      if (data_.taxa[k].parent < 0 && totals_[k] > 0) roots.push_back(static_cast<std::int32_t>(k));
    for (const std::int32_t root : roots) {
      stack.push_back({root, start});
      start += double(totals_[std::size_t(root)]);
    }
    while (!stack.empty()) {
      const Place place = stack.back();
      stack.pop_back();
      const double total = double(totals_[std::size_t(place.taxon)]);
      bands.push_back(
          {place.taxon, rowAt(place.start, world), rowAt(place.start + total, world) - 1});
      double below = 0;
      for (const std::int32_t child : children_[std::size_t(place.taxon)])
        below += double(totals_[std::size_t(child)]);
      double childStart = place.start + (total - below) / 2;
      for (const std::int32_t child : children_[std::size_t(place.taxon)]) {
        if (totals_[std::size_t(child)] == 0) continue;
        stack.push_back({child, childStart});
        childStart += double(totals_[std::size_t(child)]);
      }
    }
    return bands;
  }

  std::int64_t total(std::int32_t taxon) const { return totals_[std::size_t(taxon)]; }

  // The pixel row at which `cells` of the world's cells lie from the top.
  static int rowAt(double cells, std::int64_t world) {
    return mullerTop + int(std::floor(cells * bandHeight / double(world)));
  }

 private:
  const MullerData& data_;
  std::vector<std::vector<std::int32_t>> children_;
  std::vector<std::int64_t> totals_;
};

std::string numberText(std::uint64_t value) { return std::to_string(value); }

// Text that stops at the screen's edge.
int writeText(Framebuffer& frame, const Font& font, int row, int column, const std::string& text,
              int colour) {
  if (column > textColumns) return column;
  frame.drawText(row, column, text, colour, 0, font);
  return column + static_cast<int>(text.size());
}

void drawAxis(Framebuffer& frame, const Font& font, const MullerData& data) {
  frame.drawLine(mullerLeft - 1, mullerTop, mullerLeft - 1, mullerBottom + 1, 15);
  frame.drawLine(mullerLeft - 1, mullerBottom + 1, mullerRight, mullerBottom + 1, 15);
  if (data.cycles.empty()) return;
  const double first = double(data.cycles.front());
  const double span = double(data.cycles.back()) - first;
  for (int tick = 0; tick <= 4; ++tick) {
    const int x = mullerLeft + (columns - 1) * tick / 4;
    frame.drawLine(x, mullerBottom + 2, x, mullerBottom + 4, 15);
    const std::string label =
        numberText(static_cast<std::uint64_t>(std::floor(first + span * tick / 4 + 1e-9)));
    const int centre = x / cellWidth + 1;
    const int column =
        std::clamp(centre - int(label.size()) / 2, 1, textColumns - int(label.size()) + 1);
    writeText(frame, font, 23, column, label, 15);
  }
}

// What the plot shows of each taxon: its root's rank, the largest share it reached, and the
// shade it is drawn in.
struct Look {
  std::vector<std::int32_t> roots;   // by their cells over the shown cycles, most first
  std::vector<std::int32_t> clades;  // below the roots, by the largest share they reached
  std::vector<double> peak;
  std::vector<int> rankOf;     // of a root
  std::vector<bool> ownShade;  // a shade of its own, else its ancestor's
  std::vector<int> shade;

  int colour(const MullerData& data, std::int32_t taxon, int x, int y) const {
    const MullerTaxon& each = data.taxa[std::size_t(taxon)];
    return mullerColour(rankOf[std::size_t(each.root)], shade[std::size_t(taxon)], x, y);
  }
};

// Indexes of the taxa for which `holds` holds, in order of `before`.
template <typename Holds, typename Before>
std::vector<std::int32_t> taxaBy(std::size_t taxa, Holds holds, Before before) {
  std::vector<std::int32_t> chosen;
  for (std::size_t k = 0; k < taxa; ++k)
    if (holds(k)) chosen.push_back(static_cast<std::int32_t>(k));
  std::stable_sort(chosen.begin(), chosen.end(), before);
  return chosen;
}

Look lookOf(const MullerData& data, MullerDrawing& drawing) {
  const std::size_t taxa = data.taxa.size();
  Look look;
  std::vector<std::int64_t> rootCells(taxa, 0);
  look.peak.assign(taxa, 0);
  for (std::size_t shown = 0; shown < data.cells.size(); ++shown) {
    const std::int64_t world = drawing.sumUp(shown);
    for (std::size_t k = 0; k < taxa && world > 0; ++k) {
      const std::int64_t total = drawing.total(static_cast<std::int32_t>(k));
      if (data.taxa[k].parent < 0) rootCells[k] += total;
      look.peak[k] = std::max(look.peak[k], double(total) / double(world));
    }
  }
  look.roots = taxaBy(
      taxa, [&](std::size_t k) { return data.taxa[k].parent < 0; },
      [&](std::int32_t a, std::int32_t b) {
        return rootCells[std::size_t(a)] > rootCells[std::size_t(b)];
      });
  look.clades = taxaBy(
      taxa, [&](std::size_t k) { return data.taxa[k].parent >= 0 && look.peak[k] > 0; },
      [&](std::int32_t a, std::int32_t b) {
        return look.peak[std::size_t(a)] > look.peak[std::size_t(b)];
      });
  look.rankOf.assign(taxa, 0);
  for (std::size_t rank = 0; rank < look.roots.size(); ++rank)
    look.rankOf[std::size_t(look.roots[rank])] = int(rank);
  // Only the roots and the clades of the largest shares have a shade of their own; the others
  // keep their ancestor's, so the plot shows the clades one can tell apart, each a step of
  // depth among them lighter than the one it lies in.
  look.ownShade.assign(taxa, false);
  for (const std::int32_t root : look.roots) look.ownShade[std::size_t(root)] = true;
  for (std::size_t k = 0; k < look.clades.size() && k < shadedClades; ++k) {
    const auto clade = std::size_t(look.clades[k]);
    look.ownShade[clade] = look.peak[clade] >= visibleShare;
  }
  look.shade.assign(taxa, -1);
  for (std::size_t k = 0; k < taxa; ++k) {
    const std::int32_t parent = data.taxa[k].parent;
    const int above = parent < 0 ? -1 : look.shade[std::size_t(parent)];
    look.shade[k] = look.ownShade[k] ? above + 1 : above;
  }
  return look;
}

void drawHeading(Framebuffer& frame, const Font& font, const MullerData& data, const Look& look) {
  writeText(frame, font, 1, 1,
            "Klader over tid: andel av cellene, farge etter rot, lysere med dybden", 15);
  std::string ranges = "Syklus fra: ";
  ranges += data.cycles.empty() ? std::string("-") : numberText(data.cycles.front());
  ranges += "  til: ";
  ranges += data.cycles.empty() ? std::string("-") : numberText(data.cycles.back());
  ranges +=
      "  Klader: " + numberText(data.taxa.size()) + "  R\x9btter: " + numberText(look.roots.size());
  writeText(frame, font, 3, 1, ranges, 15);
}

PlotEnd drawBands(Framebuffer& frame, const MullerData& data, MullerDrawing& drawing,
                  const Look& look, const PlotDisplay& display) {
  std::int32_t summed = -1;
  std::vector<Band> bands;
  for (int column = 0; column < columns; ++column) {
    const std::int32_t index = data.columnCycle[std::size_t(column)];
    if (index < 0) continue;
    const std::int32_t shown = data.shownIndex[std::size_t(index)];
    if (shown != summed) {
      if (display.f1Pressed()) return PlotEnd::interrupted;
      bands = drawing.layOut(drawing.sumUp(std::size_t(shown)));
      summed = shown;
    }
    const int x = mullerLeft + column;
    for (const Band& band : bands) {
      if (!look.ownShade[std::size_t(band.taxon)]) continue;
      for (int y = band.top; y <= band.bottom; ++y)
        frame.fillBox(x, y, x, y, look.colour(data, band.taxon, x, y));
    }
  }
  return PlotEnd::finished;
}

// The roots by their cells, then the clades that reached the largest shares.
void drawLegend(Framebuffer& frame, const Font& font, const MullerData& data, const Look& look) {
  const auto entry = [&](int row, int at, std::int32_t taxon, const std::string& text) {
    at = writeText(frame, font, row, at, " ", 7);
    at = writeText(frame, font, row, at, "\xdb", look.colour(data, taxon, 1, 0));
    return writeText(frame, font, row, at, " " + text, 7);
  };
  int at = writeText(frame, font, 24, 1, "R\x9btter:", 7);
  for (const std::int32_t root : look.roots) {
    const std::string id = numberText(data.taxa[std::size_t(root)].id);
    if (at + 3 + int(id.size()) > textColumns) break;
    at = entry(24, at, root, id);
  }
  at = writeText(frame, font, 25, 1, "St\x9brst andel:", 7);
  for (const std::int32_t clade : look.clades) {
    const auto percent = std::lround(look.peak[std::size_t(clade)] * 100);
    const std::string text = numberText(data.taxa[std::size_t(clade)].id) + " " +
                             numberText(static_cast<std::uint64_t>(percent)) + "%";
    if (at + 3 + int(text.size()) > textColumns) break;
    at = entry(25, at, clade, text);
  }
}

}  // namespace

PlotEnd drawMuller(Framebuffer& frame, const Font& font, const MullerData& data,
                   const PlotDisplay& display) {
  frame.clear();
  MullerDrawing drawing(data);
  const Look look = lookOf(data, drawing);
  drawHeading(frame, font, data, look);
  drawAxis(frame, font, data);
  if (drawBands(frame, data, drawing, look, display) == PlotEnd::interrupted)
    return PlotEnd::interrupted;
  drawLegend(frame, font, data, look);
  return PlotEnd::finished;
}

PlotEnd drawMullerFile(Framebuffer& frame, const Font& font, const std::string& path,
                       const PlotDisplay& display) {
  return drawMuller(frame, font, readAbundanceFile(path), display);
}

}  // namespace tavo
