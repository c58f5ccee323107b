// Running cycles: step runs them, run also samples their statistics into a table and files.

#include <cstdint>
#include <optional>
#include <string>

#include "python/arguments.h"
#include "python/bindings.h"
#include "python/cycles.h"
#include "python/runoutputs.h"
#include "python/tables.h"
#include "shared/statisticsrecord.h"

namespace tavo::python {

namespace {

// Runs n cycles and returns nothing. The count is read and checked before runCycles touches the
// world, so a bad n leaves it as it was.
void step(Self self, const py::object& n) {
  PythonWorld& world = *self;
  // Taken before the arguments are read and released by its destructor, so the world is freed
  // again when a later line throws too.
  const PythonWorld::Call call(world);
  const std::uint64_t cycles = countOf(n, "n");
  world.requireCountable(cycles);
  Samples none;
  runCycles(world, cycles, none);
}

// None means the file was not asked for. Any other value must pass pathOf, which gets the
// argument's name.
std::optional<std::string> optionalPath(const py::object& value, const char* name) {
  if (value.is_none()) return std::nullopt;
  return pathOf(value, name);
}

// The statistics log holds each count in 16 bits: a world with room for more cells than that
// has no log, and its records go to the CSV, whose fields hold any count.
void requireLoggable(const PythonWorld& world) {
  // run asks this before it builds RunOutputs, so a refused log is neither created nor locked.
  if (keepsStatisticsLog(world.size())) return;
  throw BadArgument{"log: a world of more than " + std::to_string(largestLoggedCount) +
                    " positions (" + sizeText(world.size()) +
                    ") cannot be logged, since the log's fields hold 16 bits; give csv=PATH "
                    "for its records"};
}

// Works in a fixed order: read and check the arguments, open the files, run the cycles, write the
// files, build the table. Whatever can be refused is refused before the first cycle, while the
// world is still unchanged.
py::object run(Self self, const py::object& n, const py::object& every, const py::object& log,
               const py::object& csv, const py::object& diversity, bool append,
               const py::object& abundance, const py::object& abundanceMin) {
  PythonWorld& world = *self;
  const PythonWorld::Call call(world);
  const std::uint64_t cycles = countOf(n, "n");
  Samples samples;
  samples.every = countOf(every, "every");
  // Zero would be the divisor in the sampling rule (c - 1) % every. With every = 5 the records
  // kept carry c = 1, 6, 11 and so on.
  if (samples.every == 0) throw BadArgument{"every must be at least 1, not 0"};
  world.requireCountable(cycles);
  const RunFiles files{optionalPath(log, "log"), optionalPath(csv, "csv"),
                       optionalPath(diversity, "diversity"), append,
                       optionalPath(abundance, "abundance")};
  if (files.log) requireLoggable(world);
  // Checked before RunOutputs opens anything, because opening creates a missing file and a refused
  // run should leave none behind.
  if (files.diversity && !world.world().lineage) {
    throw BadArgument{"diversity needs the lineages: call track_lineages() first"};
  }
  if (files.abundance && !world.world().lineage) {
    throw BadArgument{"abundance needs the lineages: call track_lineages() first"};
  }
  // These flags ask runCycles for the rows that outputs.write later takes from the same samples.
  samples.diversity = files.diversity.has_value();
  samples.abundance = files.abundance.has_value();
  samples.abundanceMin = smallestCountOf(abundanceMin, "abundance_min");
  // Opens, checks and locks the files, and holds them until write or the end of this call. It has
  // to come before runCycles: a file that is in use or not empty then costs no cycles.
  RunOutputs outputs(files);
  try {
    runCycles(world, cycles, samples);
  } catch (const py::error_already_set&) {
    // Ctrl-C: what was run is kept, in the files too.
    outputs.write(samples);
    // Goes on with the same Python exception once the files are written. Should the write itself
    // throw, its error leaves here in place of this one.
    throw;
  }
  // Runs even when no record was taken: the CSV then holds its header alone.
  outputs.write(samples);
  return statisticsTable(samples.records);
}

}  // namespace

// The None defaults reach optionalPath as files not asked for, so a plain run(n) opens no file and
// only returns its table.
void bindRuns(py::module_& module) {
  py::class_<PythonWorld> world = worldClass(module);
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
refused (FileExistsError) unless append=True. Its fields hold 16 bits: a world
of more than 32767 positions refuses it (ValueError) and writes csv instead.
csv: a CSV file written whole with the same columns, for a world of any size.
diversity: a diversity file (the columns of diversity()) that gets a row for
each of the same cycles, as `tavo batch --diversity`; needs track_lineages().
Appended to like the log, with its header when it is new.
abundance: an abundance file (the columns of abundance()) that gets the rows
of each of the same cycles, as `tavo batch --abundance`, folding taxa of fewer
than abundance_min cells; needs track_lineages(). Appended to like the log.

Ctrl-C (main thread only) stops between two cycles; the records of the cycles
run go into the files before KeyboardInterrupt goes on.)");
}

}  // namespace tavo::python
