// Changing a world between cycles: placing cells, replacing the terrain, clearing the cells.

#include "python/arguments.h"
#include "python/bindings.h"

namespace tavo::python {

namespace {

// A row and a column from 0, within the world's size.
int rowOf(const PythonWorld& w, const py::object& row) {
  // The upper bound comes from this very world: with 300 rows, 299 is the last row taken. A
  // negative index does not count from the end as in a Python list; it is refused.
  return int(wholeNumber(row, "row", 0, w.size().rows - 1));
}

int columnOf(const PythonWorld& w, const py::object& column) {
  return int(wholeNumber(column, "column", 0, w.size().columns - 1));
}

}  // namespace

// Adds to the class that bindWorld registered, so it must run after it. The methods take the Call
// before they convert arguments: a conversion may run Python code, such as an __index__, and
// another thread that calls the same world meanwhile gets WorldBusy.
void bindChanges(py::module_& module) {
  py::class_<PythonWorld> world = worldClass(module);
  world.def(
      "place",
      [](Self self, const py::object& row, const py::object& column, const py::object& genes) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        // All three conversions finish before place is entered, so a bad argument leaves the world
        // as it was. C++ does not fix their order: with two bad arguments, either may be the one
        // named.
        w.place(rowOf(w, row), columnOf(w, column), genesOf(genes));
      },
      py::arg("row"), py::arg("column"), py::arg("genes"),
      R"(Puts a cell with these 20 genes (each 0 to 255) at row 0 to rows - 1, column 0
to columns - 1.

A cell there before is replaced; 20 zeros leave the position empty.)");
  world.def(
      "place_file",
      [](Self self, const py::object& row, const py::object& column, const py::object& path) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        w.placeFile(rowOf(w, row), columnOf(w, column), pathOf(path, "path"));
      },
      py::arg("row"), py::arg("column"), py::arg("path"),
      "Puts the cell of a cell file (tavodyr's) at row 0 to rows - 1, column 0 to columns - 1, "
      "as `tavo batch --cell`.");
  world.def(
      "set_terrain",
      [](Self self, const py::object& terrain) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        // The text or array is checked in full against the world's size before setTerrain changes
        // anything.
        w.setTerrain(terrainOf(terrain, w.size()));
      },
      py::arg("terrain"), R"(Replaces the terrain from the next cycle on.

terrain: a str of rows x columns digits "0" to "9" (line breaks between rows
allowed, as terrain_text gives them), or a rows x columns array of whole
numbers 0 to 9.)");
  world.def(
      "load_map",
      [](Self self, const py::object& path) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        // pathOf checks only the form of the path; reading the file and comparing its shape happen
        // in loadMap.
        w.loadMap(pathOf(path, "path"));
      },
      py::arg("path"), R"(Takes the terrain from a map file, as `tavo batch --map` does.

The classic world reads tavoedit's map files (their first line), or tavo.ROWS
lines of tavo.COLUMNS digits; a world of another size reads exactly its rows
lines of columns digits each. A map of another shape is refused (ValueError
naming the file and what it holds).)");
  world.def(
      "clear",
      [](Self self) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        w.clear();
      },
      "Removes every cell; terrain, energies, cycle and mutation frequency stay.");
}

}  // namespace tavo::python
