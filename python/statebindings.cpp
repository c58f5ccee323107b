// What a world shows: its seed, cycle, counts and mutation frequency, its maps as arrays, its
// census, and how it prints.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "python/arguments.h"
#include "python/bindings.h"
#include "python/tables.h"
#include "simulator/core/census.h"

namespace tavo::python {

namespace {

// Builds a rows x columns array from a value per position. Positions count from 1 along each row
// in turn, array elements from 0: in a 5 x 9 world row 1, column 2 is position 12 and element 11.
// valueAt gets the position, not the element.
py::array_t<std::uint8_t> mapArray(const World& world, auto valueAt) {
  py::array_t<std::uint8_t> array({world.size.rows, world.size.columns});
  std::uint8_t* data = array.mutable_data();
  for (int position = 1; position <= world.size.positions(); ++position) {
    data[position - 1] = static_cast<std::uint8_t>(valueAt(world, position));
  }
  // The values were copied above, so cycles run later do not show in an array already given out.
  return readOnly(std::move(array));
}

// Gives the digits as terrainValue reads them, where terrainText gives the characters themselves.
py::array_t<std::uint8_t> terrainArray(PythonWorld& w) {
  return mapArray(w.world(), [](const World& world, int p) { return terrainValue(world.map, p); });
}

// The energies are held from index 0, hence p - 1 for a position that counts from 1.
py::array_t<std::uint8_t> energyArray(PythonWorld& w) {
  return mapArray(w.world(), [](const World& world, int p) { return world.energy[p - 1]; });
}

// Has a loop of its own because mapArray gives uint8: a bool array can be used directly as a numpy
// mask.
py::array_t<bool> occupiedArray(PythonWorld& w) {
  const WorldSize size = w.size();
  py::array_t<bool> array({size.rows, size.columns});
  bool* data = array.mutable_data();
  for (int position = 1; position <= size.positions(); ++position) {
    data[position - 1] = occupied(w.world(), position);
  }
  return readOnly(std::move(array));
}

// The third axis holds one cell's genes side by side, so each position owns a block of geneCount
// bytes: with 20 genes, position 3 fills bytes 40 to 59.
py::array_t<std::uint8_t> genesArray(PythonWorld& w) {
  const WorldSize size = w.size();
  py::array_t<std::uint8_t> array({size.rows, size.columns, geneCount});
  std::uint8_t* data = array.mutable_data();
  for (int position = 1; position <= size.positions(); ++position) {
    const GeneRecord genes = w.world().currentGeneration.read(position);
    std::memcpy(data + std::size_t(position - 1) * geneCount, genes.data(), geneCount);
  }
  return readOnly(std::move(array));
}

// The map's characters as held, a row to a line.
py::str terrainText(PythonWorld& w) {
  const std::string& map = w.world().map;
  const auto columns = std::size_t(w.size().columns);
  std::string lines;
  // Steps by the world's columns through the map as long as it is. substr stops at the map's end,
  // so 12 characters in a world of 5 columns give lines of 5, 5 and 2.
  for (std::size_t start = 0; start < map.size(); start += columns) {
    lines += map.substr(start, columns);
    lines += '\n';
  }
  // Decoded explicitly because pybind11 would take a std::string for UTF-8 and fail on map bytes
  // that are not valid UTF-8.
  return py::bytes(lines).attr("decode")("cp865");
}

void bindNumbers(py::class_<PythonWorld>& world) {
  // The unary plus turns the lambda into a plain function pointer, the same form in which held
  // gets the named functions in bindMaps.
  world.def_property_readonly(
      "rows", held(+[](PythonWorld& w) { return w.size().rows; }),
      "The world's number of rows, fixed when it is made (tavo.ROWS in the classic world).");
  world.def_property_readonly(
      "columns", held(+[](PythonWorld& w) { return w.size().columns; }),
      "The world's number of columns, fixed when it is made (tavo.COLUMNS in the classic world).");
  // The return type is spelled out because the two returns, None and an int, differ in type.
  world.def_property_readonly(
      "seed", held(+[](PythonWorld& w) -> py::object {
        if (!w.seed()) return py::none();
        return py::int_(*w.seed());
      }),
      "The seed the draws started from; None when a saved generator was resumed.");
  world.def_property_readonly("cycle", held(+[](PythonWorld& w) {
                                return static_cast<std::uint64_t>(w.world().cycleNumber);
                              }),
                              "The number of the cycle that starts next (1 in a new world).");
  world.def_property_readonly(
      "individuals", held(+[](PythonWorld& w) { return int(countIndividuals(w.world())); }),
      "The number of living cells.");
  world.def_property_readonly(
      "species", held(+[](PythonWorld& w) { return int(CountSpecies(w.world())); }),
      "The number of species: distinct gene records among the living cells.");
  // At 10 the draws 1 to 9 mutate a gene, 9 in 1000. At 1 or less none does, and from 1001 up
  // every draw does.
  world.def_property(
      "mutation", held(+[](PythonWorld& w) { return int(w.world().mutationFrequency); }),
      [](Self self, const py::object& value) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        // The bounds are those of int16, so the cast cannot change the value. A value that
        // wholeNumber refuses never reaches setMutation.
        w.setMutation(static_cast<std::int16_t>(wholeNumber(value, "mutation", -32768, 32767)));
      },
      R"(The mutation frequency: a gene mutates when a draw from 1 to 1000 is below it
(10 in a new world; -32768 to 32767).)");
}

// Each of these properties builds its whole array or text anew on every read. A script that looks
// at many positions should keep the array instead of reading the property in a loop.
void bindMaps(py::class_<PythonWorld>& world) {
  world.def_property_readonly(
      "terrain", held(&terrainArray),
      R"(The terrain, rows x columns (uint8): each position's digit 0 to 9 as the rules
read it (0 for a character that is no digit, and beyond the end of a shorter map).)");
  world.def_property_readonly("terrain_text", held(&terrainText),
                              "The terrain's characters as held, a row of columns to a line.");
  world.def_property_readonly("energy", held(&energyArray),
                              "The energy of each position, rows x columns (uint8).");
  world.def_property_readonly("occupied", held(&occupiedArray),
                              "Whether a cell lives on each position, rows x columns (bool).");
  world.def_property_readonly(
      "genes", held(&genesArray),
      "The genes of each position's cell, rows x columns x 20 (uint8; zeros where none lives).");
}

}  // namespace

void bindState(py::module_& module) {
  py::class_<PythonWorld> world = worldClass(module);
  bindNumbers(world);
  bindMaps(world);
  world.def(
      "census",
      [](Self self) {
        PythonWorld& w = *self;
        // Held until the dict is built, so no other call can change the world while its census is
        // taken.
        const PythonWorld::Call call(w);
        return censusDict(w.census());
      },
      R"(The statistics record of the world as it stands, as a dict with the CSV's column
names: the twelve values a log record holds.)");
  world.def("__repr__", held(+[](PythonWorld& w) {
              // The classic world's is as it always was; another size is said first.
              const std::string size = w.size().isClassic() ? "" : sizeText(w.size()) + ", ";
              // A new 5 x 9 world prints as <tavo.World 5 x 9, cycle 1, 0 individuals>, a new
              // classic one without the size.
              return "<tavo.World " + size + "cycle " +
                     std::to_string(std::uint64_t(w.world().cycleNumber)) + ", " +
                     std::to_string(countIndividuals(w.world())) + " individuals>";
            }));
}

}  // namespace tavo::python
