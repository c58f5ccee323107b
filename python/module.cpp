// The `tavo` module: its docstring and constants, then each topic's bindings (bindings.h).

#include <pybind11/pybind11.h>

#include "python/bindings.h"
#include "shared/basictypes.h"
#include "shared/version.h"

namespace {

// Python shows this text as it stands in help(tavo), with its line breaks and indents. The raw
// string lets the quotes in the examples go without escapes.
const char* const moduleDoc =
    R"(The tavo engine: cells with 20 genes on a map of terrain digits.

A tavo.World is a world in memory, the same as the one `tavo batch` runs: the
same seed, cells and cycles give the same saved world and the same log records,
byte for byte. Worlds are independent of each other; several can run at once,
in threads too, since the cycles run without the interpreter's lock.

A world has the classic size, ROWS x COLUMNS, unless it is made with another:
World(rows=300, columns=400) as `tavo batch --size 300x400`. Its arrays have
its shape.

Rows and columns count from 0 everywhere in this module, as in its arrays: the
console's row 12, column 40 is (11, 39). The lineage tables and files count
them from 1, as the files do.

    import tavo
    world = tavo.World(seed=1)
    world.place_file(11, 39, "gress.cel")
    stats = world.run(1000, every=10)      # a pandas DataFrame, when pandas is there
    world.save("after1000.sav")

    large = tavo.World(seed=1, rows=300, columns=400)
    large.place_file(150, 200, "gress.cel")
    stats = large.run(1000, every=10, csv="large.csv")   # too large for a log
)";

}  // namespace

// The name given here must match the name of the built extension file, because import looks for an
// init function made from it.
PYBIND11_MODULE(tavo, module) {
  using namespace tavo::python;
  module.doc() = moduleDoc;
  module.attr("__version__") = TAVO_VERSION;
  // These are the classic size, not that of a given world: one made with rows=300 has 300 rows
  // whatever ROWS says.
  module.attr("ROWS") = tavo::classicRows;
  module.attr("COLUMNS") = tavo::classicColumns;
  module.attr("GENES") = tavo::geneCount;
  bindErrors(module);
  // Must come before the topics that extend the class: bindChanges and bindLineages look up the
  // module's World attribute, and without it the import would fail.
  bindWorld(module);
  bindRuns(module);
  bindState(module);
  bindChanges(module);
  bindLineages(module);
  bindAnalyze(module);
}
