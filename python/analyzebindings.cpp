/*
 * Binds three genome assays to Python as functions of an `analyze` submodule. Each binding packs
 * its shared keyword arguments into one struct; the assay's own function turns genomes and options
 * into plain C++ values while it holds the interpreter's lock, and only then are the trials
 * started. The trials run on another thread while the calling thread waits in short intervals and
 * looks for Python signals between them. The finished report comes back as a table with its
 * summary attached. Bad arguments are refused before a trial starts, so nothing has to be stopped
 * for them.
 */
#include "python/bindings.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>

#include "python/arguments.h"
#include "python/cycles.h"
#include "python/fileerrors.h"
#include "python/pythonworld.h"
#include "python/tables.h"
#include "shared/cellfile.h"
#include "shared/random.h"
#include "simulator/analyze/assays.h"
#include "simulator/analyze/genometext.h"

namespace tavo::python {

namespace {

const char* const analyzeDoc = R"(Why a lineage took the world: the assays of `tavo analyze`.

growth() measures a genome's fitness alone, compete() competes two genomes
mixed over the map, mutants() scans every one-step mutant of a genome against
the genome itself. Each gives the table the verb writes with --csv, the same
numbers for the same options and seed, as a pandas DataFrame (without pandas, a
dict of numpy arrays); its summary, the verb's --json, is the DataFrame's
attrs["summary"] (the dict's "summary").

The trials run on `jobs` threads (default: every core) without the
interpreter's lock; in the main thread Ctrl-C ends the call with
KeyboardInterrupt within a cycle of each trial under way.

    import tavo.analyze
    scan = tavo.analyze.mutants("examples/gress.cel", replicates=5, seed=1)
    scan[scan.s_low > 0]                   # the beneficial mutants
)";

// What every assay takes besides its genomes, as the verb's options.
struct Common {
  // Still unconverted Python values, None where the caller left an optional one out. The bindings
  // fill this struct by position and its members share one type, so a changed order here compiles
  // without complaint and swaps options; change the brace lists in bindAnalyze along with it.
  py::object cycles, replicates, seed, every, map, terrain, mutation, jobs, rows, columns;
};

// A genome as the assays take it: 40 hex digits, 20 whole numbers, or a cell file's path.
GeneRecord genomeOf(py::handle value, const char* name) {
  const bool text = py::isinstance<py::str>(value);
  // A str is tried as hex digits first and taken as a path only when that fails, so a file whose
  // name is itself a valid hex genome is reached through a path object, which skips the hex test.
  if (text || py::hasattr(value, "__fspath__")) {
    if (text) {
      if (const auto genes = genesFromHex(value.cast<std::string>())) {
        if (*genes == GeneRecord{})
          throw BadArgument{std::string(name) + ": 20 zero genes are no cell"};
        return *genes;
      }
    }
    const std::string path = pathOf(value, name);
    requireReadable(path);
    const GeneRecord genes = onFile(path, [&] { return readCellFile(path); });
    // The zero genome is refused on each of the three ways in. Here the error carries the path,
    // since the file's content is at fault and not the argument's form.
    if (genes == GeneRecord{}) throw FileContentError{path, "holds no cell (its 20 genes are 0)"};
    return genes;
  }
  // Whatever is neither str nor path-like is left to genesOf to read as numbers.
  const GeneRecord genes = genesOf(value);
  if (genes == GeneRecord{}) throw BadArgument{std::string(name) + ": 20 zero genes are no cell"};
  return genes;
}

// The bounds pass through signed long long, so `high` must not exceed 2^63 - 1, and `low` must not
// be negative or the unsigned result would wrap. A seed may be as large as 2^64 - 1 and therefore
// goes through seedOf instead.
std::uint64_t numberOf(py::handle value, const char* name, std::uint64_t low, std::uint64_t high) {
  return std::uint64_t(
      wholeNumber(value, name, static_cast<long long>(low), static_cast<long long>(high)));
}

// Takes a Python float or whole number in the range above 0 up to and including 1: 1 becomes 1.0,
// while 0 and 1.5 are refused.
double densityOf(py::handle value) {
  // bool comes first because Python's bool is a kind of int, and True would otherwise count as
  // density 1. Testing the type before converting also keeps out strings such as "0.5", which
  // Python's float() would parse.
  if (PyBool_Check(value.ptr()) || (!PyFloat_Check(value.ptr()) && PyIndex_Check(value.ptr()) == 0))
    throw py::type_error("density must be a number");
  const double density = py::float_(py::reinterpret_borrow<py::object>(value));
  // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, whereas `density
  // <= 0` would let it through.
  if (!(density > 0) || density > 1)
    throw BadArgument{"density must be above 0 and at most 1, not " + std::string(py::repr(value))};
  return density;
}

// Gene numbers count from 1, and the two keep the order given: (11, 10) stays 11 first.
std::pair<int, int> pairOf(py::handle value) {
  // A str is itself a sequence, so "12" would pass the length test if it were not ruled out first.
  // The length is asked last, as an object that is no sequence may have none.
  if (py::isinstance<py::str>(value) || !py::isinstance<py::sequence>(value) || py::len(value) != 2)
    throw py::type_error("pairs must be two gene numbers, (G, H)");
  const py::sequence genes = py::reinterpret_borrow<py::sequence>(value);
  const int first = int(wholeNumber(genes[0], "pairs[0]", 1, geneCount));
  const int second = int(wholeNumber(genes[1], "pairs[1]", 1, geneCount));
  if (first == second) throw BadArgument{"pairs must name two different genes"};
  return {first, second};
}

// The options and inputs every assay shares; the options' window is checked against its cycles.
void readCommon(const Common& common, AnalyzeOptions& options, analyze::AssayInputs& inputs) {
  // The size comes first because both the map file and the terrain below are read for it.
  options.size = worldSizeOf(common.rows, common.columns);
  options.cycles = numberOf(common.cycles, "cycles", 1, analyze::largestCycles);
  options.replicates = numberOf(common.replicates, "replicates", 1, analyze::mostReplicates);
  // None leaves `every` at the value AnalyzeOptions starts with.
  if (!common.every.is_none())
    options.every = numberOf(common.every, "every", 1, analyze::largestCycles);
  options.mutation = std::int16_t(wholeNumber(common.mutation, "mutation", -32768, 32767));
  // Checked before either is read; otherwise the terrain would silently replace a map already
  // loaded. With neither given, inputs.map stays as it was constructed.
  if (!common.map.is_none() && !common.terrain.is_none())
    throw BadArgument{"give map or terrain, not both"};
  if (!common.map.is_none()) inputs.map = terrainOfMapFile(pathOf(common.map, "map"), options.size);
  if (!common.terrain.is_none()) inputs.map = terrainOf(common.terrain, options.size);
  const std::optional<std::uint64_t> seed = seedOf(common.seed);
  // This tests whether a seed was given, not its value, so seed 0 is used as 0 and not replaced by
  // the clock.
  inputs.seed = seed ? *seed : seedFromClock();
  // hardware_concurrency() may return 0 when the number of cores is unknown; one thread is then
  // used.
  inputs.jobs = common.jobs.is_none()
                    ? std::max(1U, std::thread::hardware_concurrency())
                    : unsigned(numberOf(common.jobs, "jobs", 1, analyze::mostJobs));
}

// Call it after readCommon, since the window is compared with options.cycles. A window equal to
// the cycles passes; the default window of 25 with cycles=20 is refused, so a short run needs its
// own window.
void readCompetition(const py::object& density, const py::object& window, AnalyzeOptions& options) {
  options.density = densityOf(density);
  options.window = numberOf(window, "window", 1, analyze::largestCycles);
  if (options.window > options.cycles) throw BadArgument{"window must not exceed cycles"};
}

// Runs the assay on threads of its own while this thread, without the interpreter's lock,
// looks at Python's signal flags: a signal handler's exception stops the trials under way at
// their next cycle and goes on to the caller.
analyze::AssayReport runUnlocked(const AnalyzeOptions& options, analyze::AssayInputs inputs) {
  // The worker reaches this flag, `options` and `inputs` by reference, all of them living in this
  // call. The function must therefore not be left before the worker has ended.
  std::atomic<bool> stop{false};
  inputs.stop = &stop;
  // The async policy is essential: a deferred task would start only on get() or wait(), wait_for
  // would never report it ready, and the loop below would not end.
  std::future<analyze::AssayReport> report =
      std::async(std::launch::async, [&] { return analyze::runAssay(options, inputs); });
  for (;;) {
    bool ready = false;
    {
      // Other Python threads can run during the wait. The inner block ends before the signal check
      // so that the lock is held again, as PyErr_CheckSignals requires.
      const py::gil_scoped_release unlocked;
      ready = report.wait_for(signalInterval) == std::future_status::ready;
    }
    // A finished report goes ahead of a pending signal. get() also rethrows here, with the lock
    // held, an exception the assay threw on its thread.
    if (ready) return report.get();
    // Python runs signal handlers only in its main thread, so a call from another thread gets 0
    // here and carries on. So does a handler that returns without raising.
    if (PyErr_CheckSignals() != 0) {
      stop.store(true);
      {
        const py::gil_scoped_release unlocked;
        // Waits and does not call get(): an exception from the stopped assay would otherwise take
        // the place of the signal's own.
        report.wait();
      }
      throw py::error_already_set();
    }
  }
}

// The report's table with its summary, `textColumns` as str.
py::object tableOf(const analyze::AssayReport& report,
                   std::initializer_list<std::string_view> textColumns) {
  py::object table = csvTable(report.csv, textColumns);
  // The trip through JSON text turns the summary into ordinary Python dicts, lists and numbers.
  const py::object summary = py::module_::import("json").attr("loads")(report.summary.dump());
  // A dict of arrays has no `attrs`, so there the summary sits among the columns under its own
  // key, and code that loops over the columns has to skip it.
  if (py::isinstance<py::dict>(table)) {
    table["summary"] = summary;
  } else {
    table.attr("attrs")["summary"] = summary;
  }
  return table;
}

py::object growth(const py::object& genome, const py::object& founders, const Common& common) {
  AnalyzeOptions options;
  options.assay = Assay::growth;
  analyze::AssayInputs inputs;
  inputs.genome = genomeOf(genome, "genome");
  readCommon(common, options, inputs);
  // Read after readCommon because the upper bound is the number of positions in the chosen world.
  options.founders = int(wholeNumber(founders, "founders", 1, options.size.positions()));
  return tableOf(runUnlocked(options, inputs), {});
}

py::object compete(const py::object& genome, const py::object& against, const py::object& density,
                   const py::object& window, const Common& common) {
  AnalyzeOptions options;
  options.assay = Assay::compete;
  analyze::AssayInputs inputs;
  inputs.genome = genomeOf(genome, "genome");
  inputs.against = genomeOf(against, "against");
  readCommon(common, options, inputs);
  readCompetition(density, window, options);
  // "fixed" holds letters or nothing, so it is named as text.
  return tableOf(runUnlocked(options, inputs), {"fixed"});
}

py::object mutants(const py::object& genome, bool knockouts, const py::object& pairs,
                   const py::object& density, const py::object& window, const Common& common) {
  AnalyzeOptions options;
  options.assay = Assay::mutants;
  analyze::AssayInputs inputs;
  inputs.genome = genomeOf(genome, "genome");
  options.knockouts = knockouts;
  if (!pairs.is_none()) options.pairs = pairOf(pairs);
  // Refused before readCommon, so a conflicting call does not read a map first.
  if (options.knockouts && options.pairs)
    throw BadArgument{"knockouts and pairs are two scans: give one"};
  readCommon(common, options, inputs);
  readCompetition(density, window, options);
  // The 40 digits of a genome may all be decimal; read as a number, they would lose leading zeros
  // and precision.
  return tableOf(runUnlocked(options, inputs), {"genome", "reachable"});
}

const char* const growthDoc = R"(The growth assay, as `tavo analyze growth`.

Places `founders` copies of the genome on random free positions of an empty
world and runs each replicate `cycles` cycles. One row per replicate:
replicate, seed, lives (at the last cycle), died (the cycle it died out),
peak, cells, tenth and half (the first cycle it held a tenth and a half of the
positions), log_growth (the mean log growth over the first 10 cycles; growth
here is limited by the colony's edge, not exponential). The summary holds
survival with its Wilson 95 % interval, median_tenth, median_half and
log_growth with its t interval; with `every`, each replicate's cells at every
every-th cycle under "series".)";

// For s, as an example: 50 cells of each side at cycle 0 and 80 against 20 at window 25 give
// ln(80/20) / 25, about 0.055 per cycle in favour of A.
const char* const competeDoc = R"(The competition assay, as `tavo analyze compete`.

Fills the map's positions at `density` with cells of genome (A) or against (B),
each with probability one half, and runs each replicate `cycles` cycles;
lineages are told apart by founder, never by genome. One row per replicate:
replicate, seed, a0, b0, a_w, b_w (the cells at cycle 0 and at the window),
s = [ln(A_W/B_W) - ln(A_0/B_0)] / window (empty where either side fell below 5
cells before the window: censored), share (A's at the last cycle), fixed ("A",
"B" or "") and fixed_cycle. The summary holds s, share and p_fix with their
95 % intervals, censored and unresolved.)";

// At the default of 5 replicates, the 9,801 rows of such a pair scan mean 49,005 trials.
const char* const mutantsDoc = R"(The mutant scan, as `tavo analyze mutants`.

Competes every one-step mutant of the genome against the genome itself,
`replicates` times each, after a control row of the genome against itself
(gene 0). One row per mutant: gene, value, genome (40 hex digits), reachable
("yes"; "parent" or "G=V" when the tolerance correction turns it into the
genome or into another mutant; "no" otherwise), s, s_low, s_high, share, p_fix,
censored and survival. knockouts=True adds each gene at the least value of its
range; pairs=(G, H) scans every pair of values of two genes instead (genes 10
and 11 give 99 x 99 = 9,801 rows of `replicates` trials each).)";

// The text opens with two line breaks, so it follows each assay's own help as a separate
// paragraph.
const char* const commonDoc = R"(

genome (and against): 40 hex digits (gene 1 first), 20 whole numbers, or the
path of a cell file. rows and columns: the size of every trial's world, as the
verb's --size ROWSxCOLUMNS (each 1 to 10000, at most 16777216 positions;
default the classic tavo.ROWS x tavo.COLUMNS). map: a map file's path, read for
that size as World.load_map reads it; terrain: rows x columns digits or such an
array, as World.set_terrain takes it; neither: the start-up world's terrain.
mutation: the mutation frequency (default 1: a child is its parent's copy but
for the tolerance correction). seed: 0 to 2**64 - 1, else from the clock (the
summary's "seed" says which). jobs: the threads (default: every core); the
numbers are the same for any number.)";

std::string withCommon(const char* doc) { return std::string(doc) + commonDoc; }

}  // namespace

void bindAnalyze(py::module_& module) {
  py::module_ analyze = module.def_submodule("analyze", analyzeDoc);
  // pybind11 copies a docstring into the function's signature text as it binds it.
  const std::string growthHelp = withCommon(growthDoc);
  const std::string competeHelp = withCommon(competeDoc);
  const std::string mutantsHelp = withCommon(mutantsDoc);
  // The py::arg list names the lambda's parameters by position, so the two orders must match, as
  // must the brace list and Common. Everything after kw_only() has to be passed by name.
  analyze.def(
      "growth",
      [](const py::object& genome, const py::object& founders, const py::object& cycles,
         const py::object& replicates, const py::object& seed, const py::object& every,
         const py::object& map, const py::object& terrain, const py::object& mutation,
         const py::object& jobs, const py::object& rows, const py::object& columns) {
        return growth(
            genome, founders,
            {cycles, replicates, seed, every, map, terrain, mutation, jobs, rows, columns});
      },
      py::arg("genome"), py::kw_only(), py::arg("founders") = 1, py::arg("cycles") = 1000,
      py::arg("replicates") = 20, py::arg("seed") = py::none(), py::arg("every") = py::none(),
      py::arg("map") = py::none(), py::arg("terrain") = py::none(), py::arg("mutation") = 1,
      py::arg("jobs") = py::none(), py::arg("rows") = classicRows,
      py::arg("columns") = classicColumns, growthHelp.c_str());
  analyze.def(
      "compete",
      [](const py::object& genome, const py::object& against, const py::object& density,
         const py::object& window, const py::object& cycles, const py::object& replicates,
         const py::object& seed, const py::object& every, const py::object& map,
         const py::object& terrain, const py::object& mutation, const py::object& jobs,
         const py::object& rows, const py::object& columns) {
        return compete(
            genome, against, density, window,
            {cycles, replicates, seed, every, map, terrain, mutation, jobs, rows, columns});
      },
      py::arg("genome"), py::arg("against"), py::kw_only(), py::arg("density") = 1.0,
      py::arg("window") = 25, py::arg("cycles") = 1000, py::arg("replicates") = 20,
      py::arg("seed") = py::none(), py::arg("every") = py::none(), py::arg("map") = py::none(),
      py::arg("terrain") = py::none(), py::arg("mutation") = 1, py::arg("jobs") = py::none(),
      py::arg("rows") = classicRows, py::arg("columns") = classicColumns, competeHelp.c_str());
  // The mutant scan offers no `every`, so None fills that place in Common and keeps the later
  // members aligned. Its replicates default to 5, not 20, as they are run for every mutant.
  analyze.def(
      "mutants",
      [](const py::object& genome, bool knockouts, const py::object& pairs,
         const py::object& density, const py::object& window, const py::object& cycles,
         const py::object& replicates, const py::object& seed, const py::object& map,
         const py::object& terrain, const py::object& mutation, const py::object& jobs,
         const py::object& rows, const py::object& columns) {
        return mutants(
            genome, knockouts, pairs, density, window,
            {cycles, replicates, seed, py::none(), map, terrain, mutation, jobs, rows, columns});
      },
      py::arg("genome"), py::kw_only(), py::arg("knockouts") = false, py::arg("pairs") = py::none(),
      py::arg("density") = 1.0, py::arg("window") = 25, py::arg("cycles") = 1000,
      py::arg("replicates") = 5, py::arg("seed") = py::none(), py::arg("map") = py::none(),
      py::arg("terrain") = py::none(), py::arg("mutation") = 1, py::arg("jobs") = py::none(),
      py::arg("rows") = classicRows, py::arg("columns") = classicColumns, mutantsHelp.c_str());
}

}  // namespace tavo::python
