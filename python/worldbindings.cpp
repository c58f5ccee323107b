// tavo.World itself: the start-up world, a world loaded from a status file, and its save.

#include <Python.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "python/arguments.h"
#include "python/bindings.h"

namespace tavo::python {

namespace {

// Python shows this text as the class's help. By the limits it states, 10000 x 1677 (16770000
// positions) is a size a world can have and 10000 x 1678 (16780000) is not.
const char* const worldDoc = R"(A tavo world in memory.

World(seed=None, *, rows=tavo.ROWS, columns=tavo.COLUMNS) is the start-up
world: terrain "1" everywhere, energies 255, no cells, mutation frequency 10,
and cycle 1 (the cycle that starts next). The draws come from PCG32 seeded with
`seed` (0 to 2**64 - 1), as `tavo batch --seed`; without one the clock gives a
seed once, and `seed` says which.

rows and columns (keywords only) give the world's size, as `tavo batch --size
ROWSxCOLUMNS` does: each from 1 to 10000, and at most 16777216 positions in all
(ValueError otherwise); without them the world has the classic size,
tavo.ROWS x tavo.COLUMNS. Every array a world gives or takes has the shape
(rows, columns), and its row and column arguments run from 0 to rows - 1 and
columns - 1. A world of more than 32767 positions writes no statistics log,
whose fields hold 16 bits: run(..., csv=PATH) writes the same records.

One call at a time on one world: a call made while another runs on the same
world (step in another thread, say) raises RuntimeError. Every array it gives
is a fresh read-only copy; change the world through its methods.
)";

// Made on the heap and handed over by pointer, since a PythonWorld can be neither copied nor
// moved; the Python object then owns it. The size is converted before the seed, so when both are
// bad the error is the size's.
std::unique_ptr<PythonWorld> newWorld(const py::object& seed, const py::object& rows,
                                      const py::object& columns) {
  const WorldSize size = worldSizeOf(rows, columns);
  return std::make_unique<PythonWorld>(size, seedOf(seed));
}

// Needs no Call: until this returns, no other thread can reach the new world.
std::unique_ptr<PythonWorld> loadWorld(const py::object& path, const py::object& seed) {
  PythonWorld::Loaded loaded = PythonWorld::load(pathOf(path, "path"), seedOf(seed));
  if (loaded.warning) {
    // A nonzero result means the user's warning filters turned the warning into an exception.
    // Python's error is then already set, and error_already_set carries it on. The load fails and
    // the world just read is destroyed with loaded.
    if (PyErr_WarnEx(PyExc_RuntimeWarning, loaded.warning->c_str(), 1) != 0) {
      throw py::error_already_set();
    }
  }
  // The move is needed because world is a member of loaded, which a return does not move from by
  // itself, and a unique_ptr cannot be copied.
  return std::move(loaded.world);
}

}  // namespace

// Makes the World class itself; bindRuns and bindState add their methods to the one that
// worldClass gives them.
void bindWorld(py::module_& module) {
  py::class_<PythonWorld> world(module, "World", worldDoc);
  // kw_only stands between seed and the size, so World(7) sets the seed, and rows and columns must
  // be named.
  world.def(py::init(&newWorld), py::arg("seed") = py::none(), py::kw_only(),
            py::arg("rows") = classicRows, py::arg("columns") = classicColumns);
  world.def_static("load", &loadWorld, py::arg("path"), py::arg("seed") = py::none(),
                   R"(A world read from a status file, as `tavo batch --load` reads it.

The draws: with `seed`, PCG32 seeded with it; else the file's own generator
goes on where it stood (a checkpoint resumes exactly; `seed` is then None);
else a seed from the clock. A file whose generator record is damaged loads
with a clock seed and a RuntimeWarning. A world saved before its first cycle
(cycle 0) starts at cycle 1. A lineage the file holds is taken up by
track_lineages(), as `tavo batch --load FILE --phylogeny ...` takes it. The
world has the file's size: the classic status file holds a classic world, the
file of a world of another size (the form save writes for it) that size.

Raises OSError when the file cannot be read, ValueError (naming the file) when
it is no status file or holds a lineage that is none of its world's.)");
  world.def(
      "save",
      [](Self self, const py::object& path) {
        PythonWorld& w = *self;
        // Held for the whole write, so the file shows the world between two cycles and not in the
        // middle of one. A busy world is refused before the path is looked at.
        const PythonWorld::Call call(w);
        w.save(pathOf(path, "path"));
      },
      py::arg("path"), R"(Writes the whole world to a status file, as `tavo batch --save` does.

The file is written whole (a temporary file renamed over the name) with the
generator and, while lineages are tracked, the lineage: a checkpoint that
World.load(path) goes on from with the same draws and the same lineage. A
classic world writes the classic status file, byte for byte as `tavo batch`;
a world of another size the status file of its size, as `tavo batch --size`
writes it, which the interactive program and classic readers refuse.)");
}

}  // namespace tavo::python
