/*
 * Reads a comma-separated table of mutants into a grid of classified cells and draws it with
 * labels and a legend. Parsing hands a refusal back as a reason, which the path-based entry points
 * turn into a thrown NotAMutantTable. Drawing paints cells and legend boxes as pixels first, then
 * writes the texts from landscapeTexts over them. Cells and legend boxes take their colours from
 * one function, which keeps them matched.
 */
#include "plotter/landscape.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string_view>
#include <utility>

#include "shared/inputfile.h"

namespace tavo {

namespace {

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream parts(line);
  while (std::getline(parts, field, ',')) fields.push_back(field);
  // getline yields nothing after a final comma: "1,2," gives two fields, so the empty third is
  // added here. Without it a row with an empty last column would fail the field count.
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

std::optional<double> numberIn(const std::string& text) {
  // strtod stops where it started on an empty text, which the end check below would accept as 0;
  // an empty field must stay distinct from a measured 0.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> wholeIn(const std::string& text) {
  const auto value = numberIn(text);
  if (!value || *value != double(int(*value))) return std::nullopt;
  return int(*value);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Marks the genome's own values, which the control row names.
void markOwnValues(Landscape& landscape) {
  for (int gene = 1; gene <= 20; ++gene) {
    const int high = hexDigit(landscape.genome[std::size_t(2 * gene - 2)]);
    const int low = hexDigit(landscape.genome[std::size_t(2 * gene - 1)]);
    // Two digits make one gene: gene 2 sits at characters 2 and 3, and "1a" there gives 1 * 16 +
    // 10 = 26.
    const int value = high * 16 + low;
    if (value < landscapeValues)
      landscape.cells[std::size_t(gene - 1)][std::size_t(value)].kind = LandscapeClass::own;
  }
}

}  // namespace

// The interval decides the direction, s only the strength: s 0.02 within 0.005 to 0.035 is
// muchBetter, but within -0.001 to 0.041 neutral. A bound of exactly 0 also gives neutral.
LandscapeClass classOfS(double s, double low, double high) {
  if (low > 0) return s >= strongS ? LandscapeClass::muchBetter : LandscapeClass::better;
  if (high < 0) return s <= -strongS ? LandscapeClass::muchWorse : LandscapeClass::worse;
  return LandscapeClass::neutral;
}

LandscapeRead landscapeOfTable(const std::string& csv) {
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  std::map<std::string, std::size_t> column;
  const std::vector<std::string> header = fieldsOf(line);
  // Columns are found by name, so their order is free and further columns are ignored.
  for (std::size_t k = 0; k < header.size(); ++k) column[header[k]] = k;
  for (const char* name : {"gene", "value", "genome", "reachable", "s", "s_low", "s_high"}) {
    if (!column.count(name))
      return {std::nullopt, "no column '" + std::string(name) + "': not a table of mutants"};
  }
  if (column.count("gene2")) return {std::nullopt, "a table of pairs has no landscape of one gene"};
  Landscape landscape;
  int row = 1;
  while (std::getline(lines, line)) {
    row += 1;
    const std::vector<std::string> fields = fieldsOf(line);
    const std::string where = "line " + std::to_string(row);
    // Equal counts make each index in `column` valid for this row. A blank line has no fields and
    // is refused here too.
    if (fields.size() != header.size())
      return {std::nullopt, where + ": not " + std::to_string(header.size()) + " fields"};
    const auto gene = wholeIn(fields[column["gene"]]);
    const auto value = wholeIn(fields[column["value"]]);
    if (!gene || !value || *gene < 0 || *gene > 20 || *value < 0 || *value > 255)
      return {std::nullopt, where + ": no gene and value"};
    if (*gene == 0) {
      landscape.genome = fields[column["genome"]];
      if (landscape.genome.size() != 40) return {std::nullopt, where + ": no genome"};
      continue;
    }
    // Values 101 to 255 are valid in the table but have no cell; skipping them keeps the index
    // inside the array.
    if (*value >= landscapeValues) continue;
    LandscapeCell& cell = landscape.cells[std::size_t(*gene - 1)][std::size_t(*value)];
    const auto s = numberIn(fields[column["s"]]);
    const auto low = numberIn(fields[column["s_low"]]);
    const auto high = numberIn(fields[column["s_high"]]);
    cell.kind = s && low && high ? classOfS(*s, *low, *high) : LandscapeClass::unmeasured;
    cell.unreachable = fields[column["reachable"]] != "yes";
  }
  // Checked after the loop, because the control row may stand anywhere below the header.
  if (landscape.genome.empty()) return {std::nullopt, "no control row (gene 0)"};
  // Comes last, so that a mutant row with the genome's own value cannot overwrite the own class;
  // `unreachable` stays as that row set it.
  markOwnValues(landscape);
  return {landscape, ""};
}

LandscapeRead readLandscape(const std::string& path) {
  const std::vector<std::uint8_t> bytes = readInputFile(path);
  return landscapeOfTable(std::string(bytes.begin(), bytes.end()));
}

Landscape landscapeFile(const std::string& path) {
  LandscapeRead read = readLandscape(path);
  if (!read.landscape) throw NotAMutantTable{path, read.reason};
  return *read.landscape;
}

// The table is read before drawLandscape clears the frame, so a refused file leaves the old
// picture standing.
void drawLandscapeFile(Framebuffer& frame, const Font& font, const std::string& path) {
  drawLandscape(frame, font, landscapeFile(path));
}

int landscapeColour(LandscapeClass kind) {
  switch (kind) {
    case LandscapeClass::none: return 0;
    case LandscapeClass::own: return 15;
    case LandscapeClass::unmeasured: return 5;
    case LandscapeClass::muchBetter: return 10;
    case LandscapeClass::better: return 2;
    case LandscapeClass::neutral: return 8;
    case LandscapeClass::worse: return 12;
    case LandscapeClass::muchWorse: return 4;
  }
  return 0;
}

namespace {

void drawCells(Framebuffer& frame, const Landscape& landscape) {
  for (int gene = 1; gene <= 20; ++gene) {
    for (int value = 0; value < landscapeValues; ++value) {
      const LandscapeCell& cell = landscape.cells[std::size_t(gene - 1)][std::size_t(value)];
      const int left = cellLeftOf(value);
      const int top = cellTopOf(gene);
      // One pixel of black between cells, so that neighbours of one class stay countable.
      frame.fillBox(left, top, left + landscapeCellWidth - 2, top + cellHeight - 2,
                    landscapeColour(cell.kind));
      // Painted after the cell: the middle 3 of its 5 pixel columns go black, leaving colour on
      // both sides so that the class can still be read.
      if (cell.unreachable)
        frame.fillBox(left + 1, top + 5, left + landscapeCellWidth - 3, top + 7, 0);
    }
  }
}

// The coloured box of a legend entry, two cells wide, before its text.
void drawLegendBox(Framebuffer& frame, int row, int column, int colour, bool marked) {
  const int left = (column - 1) * cellWidth;
  const int top = (row - 1) * cellHeight;
  frame.fillBox(left + 1, top + 2, left + cellWidth * 2 - 2, top + cellHeight - 3, colour);
  // Uses the same pixel rows as the mark in drawCells; the two must change together.
  if (marked) frame.fillBox(left + 3, top + 5, left + cellWidth * 2 - 4, top + 7, 0);
}

// The box covers `column` and the one after it; the text starts at column + 3, which leaves one
// column blank.
struct LegendEntry {
  int row;
  int column;
  LandscapeClass kind;
  const char* text;     // code page 865
  bool marked = false;  // the box carries the mark of a mutant never born as itself
};

// The legend's entries; the last one, the mark of a mutant never born as itself, on a neutral
// cell.
constexpr LegendEntry legend[] = {
    {23, 1, LandscapeClass::muchBetter, "s over 0,01"},
    {23, 22, LandscapeClass::better, "over 0"},
    {23, 38, LandscapeClass::neutral, "n\x9bytral"},
    {23, 54, LandscapeClass::worse, "under 0"},
    {24, 1, LandscapeClass::muchWorse, "s under -0,01"},
    {24, 22, LandscapeClass::unmeasured, "ikke m\x86lt"},
    {24, 38, LandscapeClass::own, "egen verdi"},
    {24, 54, LandscapeClass::neutral,
     "f\x9b"
     "des aldri",
     true},
};

const char* const footer = "gener nedover, verdier bortover; intervall 95 %";

std::string titleOf(const Landscape& landscape) {
  return "Mutanter av " + landscape.genome + ", s per syklus";
}

std::string geneLabel(int gene) { return (gene < 10 ? " " : "") + std::to_string(gene); }

// The value labels below the genes, under their cells: each with its column.
std::vector<std::pair<int, std::string>> valueLabels() {
  // A label starts in the text column that holds its cell's left edge: value 0 gives 4 + 1 =
  // column 5. "100" starts at column 78 at the latest, to end at 80.
  std::vector<std::pair<int, std::string>> labels;
  for (const int value : {0, 25, 50, 75, 100}) {
    std::string label = std::to_string(value);
    // The last label ends at the right edge instead of running past it.
    const int column = std::min(cellLeftOf(value) / cellWidth + 1, 81 - int(label.size()));
    labels.emplace_back(column, std::move(label));
  }
  return labels;
}

PlotText textAt(int row, int column, const std::string& text, int colour) {
  return {row, column, {TextForm{TextPiece{text, colour}}}};
}

}  // namespace

// The first form of a text is the full one, later ones are shorter. Gene g goes to row g + 1,
// level with cellTopOf(g), since the title takes row 1; gene 20 ends at row 21, just above the
// value labels.
std::vector<PlotText> landscapeTexts(const Landscape& landscape) {
  std::vector<PlotText> texts;
  texts.push_back(
      {1, 1, {TextForm{{titleOf(landscape), 15}}, TextForm{{"Mutanter, s per syklus", 15}}}});
  for (int gene = 1; gene <= 20; ++gene) texts.push_back(textAt(gene + 1, 1, geneLabel(gene), 7));
  for (const auto& [column, label] : valueLabels()) texts.push_back(textAt(22, column, label, 7));
  for (const LegendEntry& entry : legend)
    texts.push_back(textAt(entry.row, entry.column + 3, entry.text, 7));
  texts.push_back({25, 1, {TextForm{{footer, 7}}, TextForm{{"intervall 95 %", 7}}}});
  return texts;
}

void drawLandscape(Framebuffer& frame, const Font& font, const Landscape& landscape) {
  frame.clear();
  drawCells(frame, landscape);
  for (const LegendEntry& entry : legend)
    drawLegendBox(frame, entry.row, entry.column, landscapeColour(entry.kind), entry.marked);
  for (const PlotText& text : landscapeTexts(landscape)) {
    // Takes only the first piece of the first form, which is the whole text as long as
    // landscapeTexts builds forms of one piece.
    const TextPiece& piece = text.forms.front().front();
    frame.drawText(text.row, text.column, piece.text, piece.colour, 0, font);
  }
}

}  // namespace tavo
