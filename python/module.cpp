// The `tavo` module: the bindings of tavo.World, its docstrings, and how the engine's errors
// reach Python.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "python/arguments.h"
#include "python/cycles.h"
#include "python/fileerrors.h"
#include "python/pythonworld.h"
#include "python/runoutputs.h"
#include "python/tables.h"
#include "shared/failures.h"
#include "shared/version.h"
#include "shared/wholefile.h"
#include "simulator/core/census.h"

namespace tavo::python {

// An object that tavo.World.__new__ made without __init__: it holds no world.
struct NotConstructed {};

// The `self` of every method of tavo.World: the world its constructor made.
struct Self {
  PythonWorld* world = nullptr;
  PythonWorld& operator*() const { return *world; }
};

}  // namespace tavo::python

namespace pybind11::detail {

// pybind11 would hand a method of an object that __new__ made without __init__ memory that
// holds no world (allocated at the first call and never constructed): every method takes its
// `self` through here, which refuses such an object before anything reads it.
template <>
struct type_caster<tavo::python::Self> {
  PYBIND11_TYPE_CASTER(tavo::python::Self, const_name("tavo.World"));

  bool load(handle source, bool /*convert*/) {
    using tavo::python::PythonWorld;
    if (!isinstance<PythonWorld>(source)) return false;
    auto* object = reinterpret_cast<instance*>(source.ptr());
    const value_and_holder held =
        object->get_value_and_holder(get_type_info(typeid(PythonWorld)), false);
    if (!held || !held.holder_constructed()) throw tavo::python::NotConstructed{};
    value.world = held.value_ptr<PythonWorld>();
    return true;
  }
  // A world is never given back as a Self.
  static handle cast(const tavo::python::Self&, return_value_policy, handle) { return {}; }
};

}  // namespace pybind11::detail

namespace tavo::python {

namespace {

const char* const moduleDoc =
    R"(The tavo engine: cells with 20 genes on a map of 23 x 80 terrain digits.

A tavo.World is a world in memory, the same as the one `tavo batch` runs: the
same seed, cells and cycles give the same saved world and the same log records,
byte for byte. Worlds are independent of each other; several can run at once,
in threads too, since the cycles run without the interpreter's lock.

Rows and columns count from 0 everywhere in this module, as in its arrays: the
console's row 12, column 40 is (11, 39). The lineage tables and files count
them from 1, as the files do.

    import tavo
    world = tavo.World(seed=1)
    world.place_file(11, 39, "gress.cel")
    stats = world.run(1000, every=10)      # a pandas DataFrame, when pandas is there
    world.save("after1000.sav")
)";

const char* const worldDoc = R"(A tavo world in memory.

World(seed=None) is the start-up world: terrain "1" everywhere, energies 255,
no cells, mutation frequency 10, and cycle 1 (the cycle that starts next). The
draws come from PCG32 seeded with `seed` (0 to 2**64 - 1), as `tavo batch --seed`;
without one the clock gives a seed once, and `seed` says which.

One call at a time on one world: a call made while another runs on the same
world (step in another thread, say) raises RuntimeError. Every array it gives
is a fresh read-only copy; change the world through its methods.
)";

// A file's name as Python spells it: any bytes, also those that are no UTF-8.
py::object nameOf(const std::string& path) {
  return py::module_::import("os").attr("fsdecode")(py::bytes(path));
}

void raiseFileError(const FileError& error) {
  const std::string text = error.text.empty() ? std::strerror(error.errorNumber) : error.text;
  const py::tuple arguments = py::make_tuple(error.errorNumber, text, nameOf(error.path));
  PyErr_SetObject(PyExc_OSError, arguments.ptr());
}

void raiseContentError(const FileContentError& error) {
  const py::str text = py::str("{}: {}").format(nameOf(error.path), error.text);
  PyErr_SetObject(PyExc_ValueError, text.ptr());
}

// pybind11 hands its translators the exception by value.
void translateErrors(std::exception_ptr thrown) {  // NOLINT(performance-unnecessary-value-param)
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const FileError& error) {
    raiseFileError(error);
  } catch (const FileContentError& error) {
    raiseContentError(error);
  } catch (const BadArgument& error) {
    PyErr_SetString(PyExc_ValueError, error.text.c_str());
  } catch (const LineagesNotTracked&) {
    PyErr_SetString(PyExc_RuntimeError,
                    "this world keeps no lineages: call track_lineages() first");
  } catch (const NotConstructed&) {
    PyErr_SetString(PyExc_TypeError,
                    "this tavo.World was not made by its constructor: make one with "
                    "tavo.World(...) or tavo.World.load(...)");
  } catch (const WorldBusy&) {
    PyErr_SetString(PyExc_RuntimeError,
                    "this world is busy with another call (one call at a time on one world)");
  } catch (const Failure& failure) {
    if (failure.code() == failure::outOfMemory) {
      PyErr_NoMemory();
    } else {
      PyErr_SetString(PyExc_RuntimeError, failureLine(failure.code()).c_str());
    }
  }
}

// A fresh array that nobody can write into.
template <typename T>
py::array_t<T> readOnly(py::array_t<T> array) {
  array.attr("setflags")(py::arg("write") = false);
  return array;
}

py::array_t<std::uint8_t> mapArray(const World& world, auto valueAt) {
  py::array_t<std::uint8_t> array({mapRows, mapColumns});
  std::uint8_t* data = array.mutable_data();
  for (int position = 1; position <= positionCount; ++position) {
    data[position - 1] = static_cast<std::uint8_t>(valueAt(world, position));
  }
  return readOnly(std::move(array));
}

py::array_t<std::uint8_t> terrainArray(PythonWorld& w) {
  return mapArray(w.world(), [](const World& world, int p) { return terrainValue(world.map, p); });
}

py::array_t<std::uint8_t> energyArray(PythonWorld& w) {
  return mapArray(w.world(), [](const World& world, int p) { return world.energy[p - 1]; });
}

py::array_t<bool> occupiedArray(PythonWorld& w) {
  py::array_t<bool> array({mapRows, mapColumns});
  bool* data = array.mutable_data();
  for (int position = 1; position <= positionCount; ++position) {
    data[position - 1] = occupied(w.world(), position);
  }
  return readOnly(std::move(array));
}

py::array_t<std::uint8_t> genesArray(PythonWorld& w) {
  py::array_t<std::uint8_t> array({mapRows, mapColumns, geneCount});
  std::uint8_t* data = array.mutable_data();
  for (int position = 1; position <= positionCount; ++position) {
    const GeneRecord genes = w.world().currentGeneration.read(position);
    std::memcpy(data + std::size_t(position - 1) * geneCount, genes.data(), geneCount);
  }
  return readOnly(std::move(array));
}

// The map's characters as held, 80 to a line.
py::str terrainText(PythonWorld& w) {
  const std::string& map = w.world().map;
  std::string lines;
  for (std::size_t start = 0; start < map.size(); start += mapColumns) {
    lines += map.substr(start, mapColumns);
    lines += '\n';
  }
  return py::bytes(lines).attr("decode")("cp865");
}

// Every call holds the world for its length.
template <typename Result>
auto held(Result (*method)(PythonWorld&)) {
  return [method](Self self) {
    const PythonWorld::Call call(*self);
    return method(*self);
  };
}

void step(Self self, const py::object& n) {
  PythonWorld& world = *self;
  const PythonWorld::Call call(world);
  const std::uint64_t cycles = countOf(n, "n");
  world.requireCountable(cycles);
  Samples none;
  runCycles(world, cycles, none);
}

// A smallest number of cells a taxon keeps a row of its own with.
std::int64_t smallestCountOf(const py::object& value, const char* name) {
  return static_cast<std::int64_t>(wholeNumber(value, name, 1, std::int64_t{1} << 30));
}

std::optional<std::string> optionalPath(const py::object& value, const char* name) {
  if (value.is_none()) return std::nullopt;
  return pathOf(value, name);
}

py::object run(Self self, const py::object& n, const py::object& every, const py::object& log,
               const py::object& csv, const py::object& diversity, bool append,
               const py::object& abundance, const py::object& abundanceMin) {
  PythonWorld& world = *self;
  const PythonWorld::Call call(world);
  const std::uint64_t cycles = countOf(n, "n");
  Samples samples;
  samples.every = countOf(every, "every");
  if (samples.every == 0) throw BadArgument{"every must be at least 1, not 0"};
  world.requireCountable(cycles);
  const RunFiles files{optionalPath(log, "log"), optionalPath(csv, "csv"),
                       optionalPath(diversity, "diversity"), append,
                       optionalPath(abundance, "abundance")};
  if (files.diversity && !world.world().lineage) {
    throw BadArgument{"diversity needs the lineages: call track_lineages() first"};
  }
  if (files.abundance && !world.world().lineage) {
    throw BadArgument{"abundance needs the lineages: call track_lineages() first"};
  }
  samples.diversity = files.diversity.has_value();
  samples.abundance = files.abundance.has_value();
  samples.abundanceMin = smallestCountOf(abundanceMin, "abundance_min");
  RunOutputs outputs(files);
  try {
    runCycles(world, cycles, samples);
  } catch (const py::error_already_set&) {
    // Ctrl-C: what was run is kept, in the files too.
    outputs.write(samples);
    throw;
  }
  outputs.write(samples);
  return statisticsTable(samples.records);
}

py::array_t<std::int64_t> taxonArray(PythonWorld& w) {
  const Lineage& lineage = w.lineage();
  py::array_t<std::int64_t> array({mapRows, mapColumns});
  std::int64_t* data = array.mutable_data();
  for (int position = 1; position <= positionCount; ++position) {
    const std::int32_t slot = lineage.taxonAt[std::size_t(position)];
    data[position - 1] =
        slot == noTaxon ? 0 : static_cast<std::int64_t>(lineage.taxa[std::size_t(slot)].id);
  }
  return readOnly(std::move(array));
}

void writeText(const std::string& path, const std::string& text) {
  onFile(path, [&] {
    writeWholeFile(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                   WritePolicy::strict);
  });
}

std::unique_ptr<PythonWorld> loadWorld(const py::object& path, const py::object& seed) {
  auto world = std::make_unique<PythonWorld>(std::nullopt);
  const std::optional<std::string> warning = world->load(pathOf(path, "path"), seedOf(seed));
  if (warning) {
    if (PyErr_WarnEx(PyExc_RuntimeWarning, warning->c_str(), 1) != 0) {
      throw py::error_already_set();
    }
  }
  return world;
}

}  // namespace

}  // namespace tavo::python

PYBIND11_MODULE(tavo, module) {
  using namespace tavo;
  using namespace tavo::python;
  module.doc() = moduleDoc;
  module.attr("__version__") = TAVO_VERSION;
  module.attr("ROWS") = mapRows;
  module.attr("COLUMNS") = mapColumns;
  module.attr("GENES") = geneCount;
  py::register_exception_translator(translateErrors);

  py::class_<PythonWorld> world(module, "World", worldDoc);
  world.def(
      py::init([](const py::object& seed) { return std::make_unique<PythonWorld>(seedOf(seed)); }),
      py::arg("seed") = py::none());
  world.def_static("load", &loadWorld, py::arg("path"), py::arg("seed") = py::none(),
                   R"(A world read from a status file, as `tavo batch --load` reads it.

The draws: with `seed`, PCG32 seeded with it; else the file's own generator
goes on where it stood (a checkpoint resumes exactly; `seed` is then None);
else a seed from the clock. A file whose generator record is damaged loads
with a clock seed and a RuntimeWarning. A world saved before its first cycle
(cycle 0) starts at cycle 1. A lineage the file holds is taken up by
track_lineages(), as `tavo batch --load FILE --phylogeny ...` takes it.

Raises OSError when the file cannot be read, ValueError (naming the file) when
it is no status file or holds a lineage that is none of its world's.)");
  world.def(
      "save",
      [](Self self, const py::object& path) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        w.save(pathOf(path, "path"));
      },
      py::arg("path"), R"(Writes the whole world to a status file, as `tavo batch --save` does.

The file is written whole (a temporary file renamed over the name) with the
generator and, while lineages are tracked, the lineage: a checkpoint that
World.load(path) goes on from with the same draws and the same lineage.)");

  world.def("step", &step, py::arg("n") = 1, R"(Runs n cycles (default 1).

The cycles run without the interpreter's lock: other threads go on meanwhile.
In the main thread Ctrl-C stops the run between two cycles with
KeyboardInterrupt, leaving the world whole at a cycle's end; a step running in
any other thread cannot be interrupted.)");
  world.def("run", &run, py::arg("n"), py::arg("every") = 1, py::arg("log") = py::none(),
            py::arg("csv") = py::none(), py::arg("diversity") = py::none(),
            py::arg("append") = false, py::arg("abundance") = py::none(),
            py::arg("abundance_min") = 1,
            R"(Runs n cycles and returns the statistics of every every-th.

The records are those `tavo batch --log-every EVERY` logs: a record is taken
after each cycle whose record carries a cycle number c with (c - 1) % every
== 0. Returns a pandas DataFrame with the CSV's columns (cycle, individuals,
mutation_frequency, terrain0 to terrain7, species) when pandas is installed,
otherwise a dict of numpy arrays under the same names.

log: a statistics log (twelve lines a record, as tavostat reads it) that the
records are appended to. As with `tavo batch`, a log that is not empty is
refused (FileExistsError) unless append=True.
csv: a CSV file written whole with the same columns.
diversity: a diversity file (the columns of diversity()) that gets a row for
each of the same cycles, as `tavo batch --diversity`; needs track_lineages().
Appended to like the log, with its header when it is new.
abundance: an abundance file (the columns of abundance()) that gets the rows
of each of the same cycles, as `tavo batch --abundance`, folding taxa of fewer
than abundance_min cells; needs track_lineages(). Appended to like the log.

Ctrl-C (main thread only) stops between two cycles; the records of the cycles
run go into the files before KeyboardInterrupt goes on.)");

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
  world.def_property(
      "mutation", held(+[](PythonWorld& w) { return int(w.world().mutationFrequency); }),
      [](Self self, const py::object& value) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        w.setMutation(static_cast<std::int16_t>(wholeNumber(value, "mutation", -32768, 32767)));
      },
      R"(The mutation frequency: a gene mutates when a draw from 1 to 1000 is below it
(10 in a new world; -32768 to 32767).)");

  world.def_property_readonly(
      "terrain", held(&terrainArray),
      R"(The terrain, 23 x 80 (uint8): each position's digit 0 to 9 as the rules read it
(0 for a character that is no digit, and beyond the end of a shorter map).)");
  world.def_property_readonly("terrain_text", held(&terrainText),
                              "The terrain's characters as held, 80 to a line.");
  world.def_property_readonly("energy", held(&energyArray),
                              "The energy of each position, 23 x 80 (uint8).");
  world.def_property_readonly("occupied", held(&occupiedArray),
                              "Whether a cell lives on each position, 23 x 80 (bool).");
  world.def_property_readonly(
      "genes", held(&genesArray),
      "The genes of each position's cell, 23 x 80 x 20 (uint8; zeros where none lives).");

  world.def(
      "place",
      [](Self self, const py::object& row, const py::object& column, const py::object& genes) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        w.place(int(wholeNumber(row, "row", 0, mapRows - 1)),
                int(wholeNumber(column, "column", 0, mapColumns - 1)), genesOf(genes));
      },
      py::arg("row"), py::arg("column"), py::arg("genes"),
      R"(Puts a cell with these 20 genes (each 0 to 255) at row 0 to 22, column 0 to 79.

A cell there before is replaced; 20 zeros leave the position empty.)");
  world.def(
      "place_file",
      [](Self self, const py::object& row, const py::object& column, const py::object& path) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        w.placeFile(int(wholeNumber(row, "row", 0, mapRows - 1)),
                    int(wholeNumber(column, "column", 0, mapColumns - 1)), pathOf(path, "path"));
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
  world.def(
      "census",
      [](Self self) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        return censusDict(w.census());
      },
      R"(The statistics record of the world as it stands, as a dict with the CSV's column
names: the twelve values a log record holds.)");
  world.def_property_readonly(
      "taxon", held(&taxonArray),
      R"(The taxon id of each position's cell, 23 x 80 (int64; 0 where none lives).
Needs track_lineages().)");
  world.def(
      "track_lineages",
      [](Self self, bool all) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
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
  world.def(
      "write_phylogeny",
      [](Self self, const py::object& path) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        writeText(pathOf(path, "path"), w.phylogenyText());
      },
      py::arg("path"), "Writes the phylogeny file whole, as `tavo batch --phylogeny`.");
  world.def(
      "write_population",
      [](Self self, const py::object& path) {
        PythonWorld& w = *self;
        const PythonWorld::Call call(w);
        writeText(pathOf(path, "path"), w.populationText());
      },
      py::arg("path"), "Writes the population file whole, as `tavo batch --population`.");
  world.def("__repr__", held(+[](PythonWorld& w) {
              return "<tavo.World cycle " + std::to_string(std::uint64_t(w.world().cycleNumber)) +
                     ", " + std::to_string(countIndividuals(w.world())) + " individuals>";
            }));
}
