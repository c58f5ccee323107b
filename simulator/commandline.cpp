/*
 * Turns argv into a CommandLine that tells the program which mode to run and with which options.
 * The describe functions first register every option with CLI11, mostly as plain strings in one
 * RawOptions. After the parse, empty and repeated values are refused, and the check functions then
 * turn the strings of the chosen mode into typed options and test which options need one another.
 * That order matters: the checks read an empty string as an option not given. An error CLI11
 * raises is printed to stderr and becomes status 2, while a request for help becomes status 0.
 */
#include "simulator/commandline.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <limits>
#include <string>

#include "shared/basictypes.h"
#include "shared/version.h"
#include "simulator/optionvalues.h"

namespace tavo {

namespace {

// A run ends at the largest cycle number at the latest; from cycle 1 it has one cycle fewer to
// go. An interval may reach that far.
constexpr std::uint64_t largestCycleCount = largestCycle - 1;

// Turns an empty result of mutationFrequencyIn into a BadValue that names the option and quotes
// the text, so that checkBatch can assign the frequency without a test of its own.
std::int16_t mutationFor(const std::string& text) {
  const std::optional<std::int16_t> frequency = mutationFrequencyIn(text);
  if (!frequency) throw BadValue("--mutation", text);
  return *frequency;
}

// The option values as typed, bound by reference while the options are described and read only
// after the parse. An empty string means not given, which holds because refuseEmptyValues has run
// before the checks read it. The seed and the lineage names are bound both by the top-level
// program and by batch, so both write to the same string; the events files have a field each.
struct RawOptions {
  std::string seed;
  std::string pace;
  std::string cycles;
  std::string until;
  std::string mutation;
  std::string logEvery;
  std::string every;
  std::string snapshotEvery;
  std::vector<std::string> cells;
  std::string phylogeny, newick, diversity, abundance, abundanceMin, population;
  std::string load, size, map, log, save, events, csv, manifest, journal, interactiveEvents;
  std::string run;
  std::string watch, watchEvery;
  bool version = false;
};

// Chooses the help texts that differ between the two programs, and whether --diversity and
// --snapshot-every exist at all.
enum class LineageScope { interactive, batch };

// The interactive program writes the whole files (at every L, at Esc and in a rescue); the
// rows of cycles and the snapshots are for batch runs.
void describeLineageFiles(CLI::App& app, RawOptions& raw, LineageFiles& files, LineageScope scope) {
  app.add_option("--phylogeny", raw.phylogeny,
                 scope == LineageScope::batch
                     ? "write the ancestry of the living taxa as ALife standard CSV at the end and "
                       "at every save"
                     : "write the ancestry of the living taxa as ALife standard CSV at every L "
                       "and at the end")
      ->type_name("FILE");
  // A flag goes straight into the typed options, not through RawOptions, as it has no text to
  // convert. checkLineageFiles still tests it against the file names.
  app.add_flag("--phylogeny-all", files.allTaxa,
               "keep every taxon that ever lived (the file and the memory grow with the run)");
  app.add_option("--newick", raw.newick, "write the same tree in Newick")->type_name("FILE");
  app.add_option("--population", raw.population,
                 "write the living cells with their taxa and genomes at the end")
      ->type_name("FILE");
  app.add_option(
         "--abundance", raw.abundance,
         std::string("write the cells of every living taxon (cycle,taxon,ancestor,root,cells) "
                     "at every ") +
             (scope == LineageScope::batch
                  ? "logged cycle, for a Muller plot (tavostat); a row a taxon a cycle: "
                    "--log-every 25 or more keeps a 100,000-cycle run to a few MB"
                  : "cycle the statistics log records, for a Muller plot (tavostat)"))
      ->type_name("FILE");
  app.add_option("--abundance-min", raw.abundanceMin,
                 "with --abundance: fold a taxon holding fewer than N cells into its nearest "
                 "ancestor holding N or more (or its root)")
      ->type_name("N");
  // The two options below are never registered for the interactive program, so their raw strings
  // stay empty there and checkLineageFiles leaves both unset.
  if (scope == LineageScope::interactive) return;
  app.add_option("--diversity", raw.diversity,
                 "write a row of diversity figures for every logged cycle")
      ->type_name("FILE");
  app.add_option("--snapshot-every", raw.snapshotEvery,
                 "with --population: also every K cycles, {cycle} in FILE the cycle number")
      ->type_name("K");
}

void describeInteractive(CLI::App& app, RawOptions& raw, InteractiveOptions& interactive) {
  app.add_option("--seed", raw.seed,
                 "draw from PCG32 seeded with N (0 to 2^64-1) instead of the clock")
      ->type_name("N");
  app.add_option("--pace", raw.pace, "start at a pace of N cycles a second (1 to 1000)")
      ->type_name("N");
  app.add_option("--journal", raw.journal,
                 "write every change made in the console to FILE as an events file, which a "
                 "seeded tavo batch replays (see tavo(1))")
      ->type_name("FILE");
  // Bound to a field of its own, apart from the raw.events of batch, so that each check reads only
  // the events file given to its own program.
  app.add_option("--events", raw.interactiveEvents,
                 "act on the events of FILE between cycles; pause opens the console")
      ->type_name("FILE");
  app.add_flag("--version", raw.version, "print the version and exit");
  describeLineageFiles(app, raw, interactive.lineage, LineageScope::interactive);
}

// Returns the subcommand so that parseCommandLine can ask whether it was parsed and check its
// options apart from the top-level ones. The options keep references to raw and batch, which must
// outlive the parse.
CLI::App* describeBatch(CLI::App& app, RawOptions& raw, BatchOptions& batch) {
  CLI::App* run =
      app.add_subcommand("batch", "run cycles without a terminal, files in and files out");
  // Required, but checked after the parse, so that an unknown option is named first.
  run->add_option("--cycles", raw.cycles,
                  "run N cycles (1 to 2^53 - 2); this or --until is required")
      ->type_name("N");
  run->add_option("--until", raw.until,
                  "run until the cycle number reaches C (nothing when the world is there)")
      ->type_name("C");
  run->add_option("--events", raw.events, "act on the events of this file as the run goes")
      ->type_name("FILE");
  run->add_option("--load", raw.load, "start from this status file")->type_name("STATUS");
  run->add_option("--size", raw.size,
                  "a world of ROWS rows of COLUMNS positions, each 1 to " +
                      std::to_string(largestSide) + " and at most " +
                      std::to_string(largestPositions) + " in all (" + std::to_string(classicRows) +
                      "x" + std::to_string(classicColumns) + ", or the loaded world's)")
      ->type_name("ROWSxCOLUMNS");
  run->add_option("--map", raw.map,
                  "then load this map file (for --size: ROWS lines of COLUMNS digits)")
      ->type_name("MAP");
  // Bound to a vector, so the option may be given many times: refuseRepeats passes over it, and
  // checkCells goes through the texts in the order given.
  run->add_option("--cell", raw.cells,
                  "then place a cell file at row 1-" + std::to_string(classicRows) + ", column 1-" +
                      std::to_string(classicColumns) + " (or within --size)")
      ->type_name("ROW,COL=CELL");
  run->add_option("--mutation", raw.mutation, "then set the mutation frequency")->type_name("M");
  run->add_option("--seed", raw.seed, "draw from PCG32 seeded with S (0 to 2^64-1)")
      ->type_name("S");
  run->add_option("--log", raw.log, "write the statistics log to LOG")->type_name("LOG");
  run->add_flag("--append", batch.append,
                "add to an existing log (after --load: from its cycle on)");
  run->add_option("--log-every", raw.logEvery, "log every K-th cycle only")->type_name("K");
  run->add_option("--save", raw.save, "save the final world to this status file")
      ->type_name("STATUS");
  run->add_option("--every", raw.every, "with --save: also save every K cycles")->type_name("K");
  run->add_flag("--stop-on-extinction", batch.stopOnExtinction,
                "end early when no individual is left");
  run->add_option("--csv", raw.csv, "write the logged records as CSV rows too")->type_name("FILE");
  run->add_option("--manifest", raw.manifest,
                  "write a JSON record of the run (command, seed, inputs) at the end and with "
                  "every save")
      ->type_name("FILE");
  run->add_flag("--quiet", batch.quiet, "no progress bar");
  run->add_option("--run", raw.run,
                  "the run's number N (0 unless given): {run} in an output's name is N, {seed} "
                  "the --seed")
      ->type_name("N");
  run->add_option("--watch", raw.watch, "keep the files tavowatch shows in folder DIR")
      ->type_name("DIR");
  run->add_option("--watch-every", raw.watchEvery, "with --watch: write them every MS ms (500)")
      ->type_name("MS");
  describeLineageFiles(*run, raw, batch.lineage, LineageScope::batch);
  run->footer(
      "Prints one line at the end: cycles=N seconds=S rate=R individuals=I species=P seed=X.\n"
      "Exit status: 0 done, 1 a failure, 2 bad arguments, 130/143/129 ended by a signal (after "
      "saving).\n"
      "Events files, checkpoints and outputs: see tavo(1); the files' layouts: tavo-files(5).");
  return run;
}

// An option of one value given twice is refused in these words rather than CLI11's (the
// parser takes the last and leaves the judgement here).
void refuseRepeats(const CLI::App& app) {
  // The count is of all values CLI11 collected, before the take-last policy picks one, so a second
  // value still shows here. An option that takes many values, such as --cell, has a larger maximum
  // than 1 and is left alone.
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_items_expected_max() == 1 && option->count() > 1)
      throw UsageError(option->get_name() + " is given more than once");
  }
}

// CLI11's own words for an option without its value ("--events: 1 required FILE missing").
std::string inOwnWords(const CLI::ParseError& error) {
  std::string text = error.what();
  const std::size_t colon = text.find(':');
  // Only a missing value of a long option is reworded: the error must be of this type, start with
  // "--" and say " required" after its colon. The words before the colon are the option's name, so
  // the example above becomes "--events needs a value". Other errors keep CLI11's text.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && text.starts_with("--") &&
      colon != std::string::npos && text.find(" required", colon) != std::string::npos) {
    return text.substr(0, colon) + " needs a value";
  }
  return text;
}

// An option given with an empty value ("--save ''") would otherwise pass as one not given.
void refuseEmptyValues(const CLI::App& app) {
  // Repeats come first, so an option given twice is named as repeated even when one of its values
  // is empty.
  refuseRepeats(app);
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_type_size_min() == 0) continue;  // a flag
    // Looks at each value, not just the last, so one empty --cell among several is refused too.
    for (const std::string& value : option->results()) {
      if (value.empty()) throw BadValue(option->get_name(), value);
    }
  }
}

// Declared ahead because checkInteractive uses it before its definition; both programs share it.
void checkLineageFiles(const RawOptions& raw, LineageFiles& files);

void checkInteractive(const RawOptions& raw, InteractiveOptions& interactive) {
  checkLineageFiles(raw, interactive.lineage);
  // The test is on the text and not on the number, since 0 is a valid seed: "--seed 0" seeds the
  // run, while no --seed leaves the field unset.
  if (!raw.seed.empty())
    interactive.seed = numberFor("--seed", raw.seed, 0, std::numeric_limits<std::uint64_t>::max());
  if (!raw.pace.empty())
    interactive.pace = static_cast<int>(numberFor("--pace", raw.pace, 1, 1000));
  if (!raw.journal.empty()) interactive.journal = raw.journal;
  if (!raw.interactiveEvents.empty()) interactive.events = raw.interactiveEvents;
}

// A file option's name, when it was given.
std::optional<std::string> named(const std::string& name) {
  return name.empty() ? std::nullopt : std::optional(name);
}

// Converts the lineage options first and then tests which need another. A bad number is thus
// reported before a missing companion: "--abundance-min 0" without --abundance complains of the 0.
void checkLineageFiles(const RawOptions& raw, LineageFiles& files) {
  files.phylogeny = named(raw.phylogeny);
  files.newick = named(raw.newick);
  files.diversity = named(raw.diversity);
  files.abundance = named(raw.abundance);
  files.population = named(raw.population);
  if (!raw.abundanceMin.empty())
    files.abundanceMin =
        static_cast<std::int64_t>(numberFor("--abundance-min", raw.abundanceMin, 1, 1u << 30));
  // The raw text tells whether the option was given; the typed field is written only when it was.
  if (!raw.abundanceMin.empty() && !files.abundance)
    throw UsageError("--abundance-min needs --abundance");
  if (!raw.snapshotEvery.empty())
    files.snapshotEvery = numberFor("--snapshot-every", raw.snapshotEvery, 1, largestCycle);
  if (files.allTaxa && !files.phylogeny && !files.newick)
    throw UsageError("--phylogeny-all needs --phylogeny or --newick");
  if (files.snapshotEvery && !files.population)
    throw UsageError("--snapshot-every needs --population");
}

// A name with every `placeholder` replaced by `value`.
std::string replaced(const std::string& name, std::string_view placeholder,
                     const std::string& value) {
  // The search goes on in the original name behind each match, so a placeholder inside the value
  // is not replaced again. With "{run}" and "7", "a{run}b{run}" gives "a7" and then "b7", and the
  // empty rest is added: "a7b7". The placeholder must not be empty, or the search would find the
  // same place for ever.
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = name.find(placeholder); at != std::string::npos;
       at = name.find(placeholder, from)) {
    result += name.substr(from, at - from) + value;
    from = at + placeholder.size();
  }
  return result + name.substr(from);
}

// "{run}" and "{seed}" in the names of the run's outputs, so that the runs of a sweep write
// files of their own; "{cycle}" stays for the snapshots that have one.
void nameOutputsOfRun(BatchOptions& batch) {
  // Needs the names, the seed and the run number already set, so checkBatch calls it after all of
  // them. The pointers let the names be changed in place: with run 3 and seed 42,
  // "log-{run}-{seed}" becomes "log-3-42". The input files --load, --map and --events are not in
  // the list and keep their names as typed.
  LineageFiles& lineage = batch.lineage;
  for (std::optional<std::string>* name :
       {&batch.log, &batch.csv, &batch.save, &batch.manifest, &batch.watch, &lineage.phylogeny,
        &lineage.newick, &lineage.diversity, &lineage.abundance, &lineage.population}) {
    if (!*name) continue;
    if (name->value().find("{seed}") != std::string::npos && !batch.seed)
      throw UsageError("{seed} in " + **name + " needs --seed");
    **name = replaced(**name, "{run}", std::to_string(batch.run));
    if (batch.seed) **name = replaced(**name, "{seed}", std::to_string(*batch.seed));
  }
}

// Adds the permitted bounds to the message, which a plain BadValue would not show.
WorldSize sizeFor(const std::string& text) {
  const std::optional<WorldSize> size = worldSizeIn(text);
  if (!size) throw UsageError("invalid value for --size: '" + text + "': " + worldSizeBounds());
  return *size;
}

// A cell lies in the world: one of --size or the classic size; after --load without --size,
// one of the loaded world's size, which the run checks when it knows it.
void checkCells(const RawOptions& raw, BatchOptions& batch) {
  // Reads batch.size and batch.load, so both must be set before the call. With --load alone the
  // largest side serves for rows and columns, which lets through any cell that some loaded world
  // could hold.
  const WorldSize size = batch.size   ? *batch.size
                         : batch.load ? WorldSize{largestSide, largestSide}
                                      : classicSize;
  for (const std::string& text : raw.cells) {
    const std::optional<CellPlacement> cell = cellPlacement(text, size);
    if (!cell) throw BadValue("--cell", text);
    batch.cells.push_back(*cell);
  }
}

// Fills the typed batch options from the raw strings, throwing at the first that is wrong. The
// order is part of the work: checkCells needs the size and the loaded file, and nameOutputsOfRun
// needs the output names, the seed and the run number.
void checkBatch(const RawOptions& raw, BatchOptions& batch) {
  // The two are equal when both are missing or both are given, so one test refuses either case.
  if (raw.cycles.empty() == raw.until.empty())
    throw UsageError("exactly one of --cycles and --until is required");
  if (!raw.cycles.empty()) batch.cycles = numberFor("--cycles", raw.cycles, 1, largestCycleCount);
  if (!raw.until.empty()) batch.until = numberFor("--until", raw.until, 1, largestCycle);
  if (!raw.seed.empty())
    batch.seed = numberFor("--seed", raw.seed, 0, std::numeric_limits<std::uint64_t>::max());
  if (!raw.mutation.empty()) batch.mutation = mutationFor(raw.mutation);
  if (!raw.logEvery.empty())
    batch.logEvery = numberFor("--log-every", raw.logEvery, 1, largestCycle);
  if (!raw.every.empty()) batch.every = numberFor("--every", raw.every, 1, largestCycle);
  batch.load = named(raw.load);
  if (!raw.size.empty()) batch.size = sizeFor(raw.size);
  checkCells(raw, batch);
  batch.map = named(raw.map);
  batch.log = named(raw.log);
  batch.save = named(raw.save);
  batch.events = named(raw.events);
  batch.csv = named(raw.csv);
  batch.manifest = named(raw.manifest);
  batch.watch = named(raw.watch);
  // The upper bound is one day in milliseconds: 24 x 3600 x 1000 = 86,400,000.
  if (!raw.watchEvery.empty())
    batch.watchEveryMs = numberFor("--watch-every", raw.watchEvery, 1, 86'400'000);
  if (!raw.watchEvery.empty() && !batch.watch) throw UsageError("--watch-every needs --watch");
  if (batch.every && !batch.save) throw UsageError("--every needs --save");
  checkLineageFiles(raw, batch.lineage);
  if (!raw.run.empty())
    batch.run = numberFor("--run", raw.run, 0, std::numeric_limits<std::uint64_t>::max());
  nameOutputsOfRun(batch);
  // An events file may switch a log on, and a checkpoint of its run goes on with that log.
  const bool logged =
      batch.log || batch.lineage.diversity || batch.lineage.abundance || batch.csv || batch.events;
  if (!raw.logEvery.empty() && !logged)
    throw UsageError("--log-every needs --log, --csv, --diversity, --abundance or --events");
  if (batch.append && !logged)
    throw UsageError("--append needs --log, --csv, --diversity, --abundance or --events");
}

}  // namespace

std::optional<CellPlacement> cellPlacement(std::string_view text, WorldSize size) {
  // Splits at the first equals sign, so the file's name may hold more of them: "2,5=a=b" is row 2,
  // column 5 and the file "a=b". A missing sign, a place that mapPlaceIn does not accept for this
  // size and an empty name all give no placement.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::optional<MapPlace> place = mapPlaceIn(text.substr(0, equals), size);
  const std::string_view file = text.substr(equals + 1);
  if (!place || file.empty()) return std::nullopt;
  return CellPlacement{place->row, place->column, std::string(file)};
}

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine result;
  CLI::App app("tavo: cells with 20 genes live, starve, die and reproduce with mutation on an\n" +
                   std::to_string(classicColumns) + " x " + std::to_string(classicRows) +
                   " terrain map. Without arguments: the simulator with its operator console.",
               "tavo");
  // Inherited by the batch subcommand's options; refuseRepeats says what is wrong.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // The options refer to raw and result, so both must live until the checks are done. The default
  // policy has to be set before the options are described, because CLI11 copies the defaults into
  // each option and subcommand as it is added.
  RawOptions raw;
  describeInteractive(app, raw, result.interactive);
  CLI::App* batch = describeBatch(app, raw, result.batch);
  AnalyzeCommandLine analyzeLine;
  CLI::App* analyze = analyzeLine.describe(app);
  app.footer("Keys and files: see tavo(1).");
  try {
    app.parse(argc, argv);
    // Comes before the checks, so --version answers even when the rest of the line would fail
    // them, as with a batch that lacks --cycles.
    if (raw.version) {
      std::cout << versionLine("tavo") << '\n';
      result.mode = Mode::done;
      return result;
    }
    refuseEmptyValues(app);
    if (batch->parsed()) {
      // get_options lists only an app's own options, so the subcommand needs a pass besides the
      // top-level one.
      refuseEmptyValues(*batch);
      checkBatch(raw, result.batch);
      // Keeps the whole command line as typed, program name included; the placeholders in it are
      // not replaced.
      result.batch.words.assign(argv, argv + argc);
      result.mode = Mode::batch;
    } else if (analyze->parsed()) {
      refuseEmptyValues(*analyze);
      result.analyze = analyzeLine.check();
      result.mode = Mode::analyze;
    } else {
      // Neither subcommand was named; the mode stays as CommandLine initialises it.
      checkInteractive(raw, result.interactive);
    }
  } catch (const CLI::ParseError& error) {
    result.mode = Mode::done;
    // CLI11 also reports a request for help by throwing, with exit code 0, so this must be told
    // apart from a real error.
    if (error.get_exit_code() == 0) {
      app.exit(error);  // --help, for tavo or for tavo batch
      result.status = 0;
    } else {
      // The help that describes what went wrong: tavo batch's own for a batch run.
      const char* const helpOf = batch->parsed() ? "tavo batch" : "tavo";
      // For a batch run without the value of --events this prints "tavo: --events needs a value"
      // and points to 'tavo batch --help'.
      std::fprintf(stderr, "tavo: %s\nTry '%s --help' for more information.\n",
                   inOwnWords(error).c_str(), helpOf);
      result.status = 2;
    }
  }
  return result;
}

}  // namespace tavo
