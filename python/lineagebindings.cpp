// The lineages: tracking them, each position's taxon, and the phylogeny, diversity, abundance
// and population as tables and as files.

#include <cstdint>
#include <string>
#include <utility>

#include "python/arguments.h"
#include "python/bindings.h"
#include "python/tables.h"
#include "python/wholeoutput.h"
#include "shared/bytes.h"

namespace tavo::python {

namespace {

// Asking for the lineage comes first, so an untracked world throws before an array is made.
// Positions count from 1 and array elements from 0: in a 3 x 4 world position 5 goes to data[4],
// which is row 1, column 0.
py::array_t<std::int64_t> taxonArray(PythonWorld& w) {
  const Lineage& lineage = w.lineage();
  const WorldSize size = w.size();
  py::array_t<std::int64_t> array({size.rows, size.columns});
  std::int64_t* data = array.mutable_data();
  for (int position = 1; position <= size.positions(); ++position) {
    // taxonAt holds slots, that is indexes into taxa, not ids. noTaxon has to be sorted out before
    // the lookup, and becomes 0 in the array. The new array starts with undefined contents, so
    // empty positions must be written too.
    const std::int32_t slot = lineage.taxonAt[std::size_t(position)];
    data[position - 1] =
        slot == noTaxon ? 0 : static_cast<std::int64_t>(lineage.taxa[std::size_t(slot)].id);
  }
  return readOnly(std::move(array));
}

void writeText(const std::string& path, const std::string& text) {
  writeWholeOutput(path, bytesOf(text));
}

void bindTracking(py::class_<PythonWorld>& world) {
  world.def_property_readonly(
      "taxon", held(&taxonArray),
      R"(The taxon id of each position's cell, rows x columns (int64; 0 where none
lives).
Needs track_lineages().)");
  world.def(
      "track_lineages",
      [](Self self, bool all) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        // The choice counts only when tracking starts: track_lineages() followed by
        // track_lineages(all=True) goes on keeping the ancestry alone, because trackLineages
        // leaves an existing lineage as it is.
        w.trackLineages(all ? TaxaKept::all : TaxaKept::ancestry);
      },
      py::arg("all") = false,
      R"(From now on the world keeps the lineage of its cells, as `tavo batch --phylogeny`.

Each cell belongs to a taxon: a child with its parent's 20 genes to its
parent's, any other child to a new taxon whose ancestor is its parent's. A cell
placed afterwards founds a root of its own; the cells there now found one root
for each distinct gene record (call it before placing cells to give each its
own root, as `tavo batch` does). By default only the ancestry of the living is
kept; all=True keeps every taxon that ever lived (`--phylogeny-all`), which grows
with the run. Calling it again changes nothing. After World.load of a
checkpoint that holds a lineage, the file's lineage goes on (when the cells are
still the file's), so the files come out as those of an unbroken run.)");
}

// Each table is made from CSV text that PythonWorld writes, and for the phylogeny and population
// it is the same text bindFiles puts into files, so a column added there shows up in both. The
// names passed beside the text are columns whose values are text: a genome of 40 hex digits may
// happen to hold only decimal digits.
void bindTables(py::class_<PythonWorld>& world) {
  world.def(
      "phylogeny",
      [](Self self) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        return csvTable(w.phylogenyText(), {"ancestor_list", "genome", "mutations"});
      },
      R"(The phylogeny as a table with the columns of the phylogeny file (the ALife Data
Standards' CSV): id, ancestor_list ("[]" or "[7]"), origin_time,
destruction_time (inf while the taxon lives), num_orgs, tot_orgs,
num_offspring, depth, genome (40 hex digits) and mutations (the genes that
differ from the ancestor's, "g10:30>90 g12:3>5": gene from 1, the ancestor's
value, its own; empty for a root). Needs track_lineages().)");
  world.def(
      "diversity",
      [](Self self) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        // The text is a header and one row for the current cycle, written by the same
        // appendDiversityRow that runCycles uses for sampled cycles.
        return csvTable(w.diversityText(), {"dominant_genome"});
      },
      R"(The diversity file's row for the world as it stands, as a table of one row:
cycle, individuals, species, shannon, simpson, taxa, phylogenetic_diversity,
mean_pairwise_distance, mrca_depth (NaN where the file leaves them empty),
dominant_genome and dominant_count. run(..., diversity=PATH) writes the rows of
every sampled cycle. Needs track_lineages().)");
  world.def(
      "abundance",
      [](Self self, const py::object& minCells) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        // Not a pure reading: the world's abundanceMarks, shared with runCycles, go into making
        // the rows, so a call between two runs can change which ancestor later rows name.
        // min_cells is checked before abundanceText starts, so a refused value leaves the marks
        // alone.
        return csvTable(w.abundanceText(smallestCountOf(minCells, "min_cells")), {});
      },
      py::arg("min_cells") = 1,
      R"(The abundance file's rows for the world as it stands: cycle, taxon,
ancestor (the nearest ancestor that has had a row of this world's abundance
table, NaN for none), root and cells, one row per living taxon. A taxon of
fewer than min_cells cells is folded into its nearest ancestor holding at
least min_cells, or its root. The rows of successive calls (and of run(...,
abundance=PATH)) make one table, as `tavo batch --abundance` writes it.
Needs track_lineages().)");
  world.def(
      "population",
      [](Self self) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        return csvTable(w.populationText(), {"genome"});
      },
      R"(The living cells as a table with the population file's columns: row, column
(both from 1 here, as in the file), terrain, energy, taxon, genome and root
(the founder of the cell's lineage).
Needs track_lineages().)");
}

void bindFiles(py::class_<PythonWorld>& world) {
  world.def(
      "write_phylogeny",
      [](Self self, const py::object& path) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        // Both the path and the whole text are ready before writeText is entered. A bad path or a
        // world without lineages therefore throws while a file already there is still untouched.
        writeText(pathOf(path, "path"), w.phylogenyText());
      },
      py::arg("path"), "Writes the phylogeny file whole, as `tavo batch --phylogeny`.");
  world.def(
      "write_population",
      [](Self self, const py::object& path) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        // As for the phylogeny, errors in the path or a missing lineage come before any writing.
        // Rows and columns in this text count from 1, unlike the taxon array.
        writeText(pathOf(path, "path"), w.populationText());
      },
      py::arg("path"), "Writes the population file whole, as `tavo batch --population`.");
}

}  // namespace

// Needs the class from bindWorld. The three parts add different names, so their order is free.
// Apart from track_lineages itself, what they bind reads the world's lineage and raises
// RuntimeError until tracking has started.
void bindLineages(py::module_& module) {
  py::class_<PythonWorld> world = worldClass(module);
  bindTracking(world);
  bindTables(world);
  bindFiles(world);
}

}  // namespace tavo::python
