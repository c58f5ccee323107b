// Changing a world between cycles: placing cells, replacing the terrain, clearing the cells.

#include "python/arguments.h"
#include "python/bindings.h"

namespace tavo::python {

void bindChanges(py::module_& module) {
  py::class_<PythonWorld> world = worldClass(module);
  world.def(
      "place",
      [](Self self, const py::object& row, const py::object& column, const py::object& genes) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        w.place(int(wholeNumber(row, "row", 0, classicRows - 1)),
                int(wholeNumber(column, "column", 0, classicColumns - 1)), genesOf(genes));
      },
      py::arg("row"), py::arg("column"), py::arg("genes"),
      R"(Puts a cell with these 20 genes (each 0 to 255) at row 0 to 22, column 0 to 79.

A cell there before is replaced; 20 zeros leave the position empty.)");
  world.def(
      "place_file",
      [](Self self, const py::object& row, const py::object& column, const py::object& path) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        w.placeFile(int(wholeNumber(row, "row", 0, classicRows - 1)),
                    int(wholeNumber(column, "column", 0, classicColumns - 1)),
                    pathOf(path, "path"));
      },
      py::arg("row"), py::arg("column"), py::arg("path"),
      "Puts the cell of a cell file (tavodyr's) at row 0 to 22, column 0 to 79, as `tavo batch "
      "--cell`.");
  world.def(
      "set_terrain",
      [](Self self, const py::object& terrain) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        w.setTerrain(terrainOf(terrain));
      },
      py::arg("terrain"), R"(Replaces the terrain from the next cycle on.

terrain: a str of 1840 digits "0" to "9" (line breaks between rows allowed, as
terrain_text gives them), or a 23 x 80 array of whole numbers 0 to 9.)");
  world.def(
      "load_map",
      [](Self self, const py::object& path) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        w.loadMap(pathOf(path, "path"));
      },
      py::arg("path"), "Takes the terrain from a map file (tavoedit's), as `tavo batch --map`.");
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
