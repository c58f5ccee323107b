#pragma once
// tavo's command line: nothing (the interactive program as it always was), the interactive
// program's own options, or `tavo batch` with the options of a run without a terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/numbers.h"
#include "simulator/analyze/options.h"
#include "simulator/runfiles/lineagefiles.h"

namespace tavo {

struct CellPlacement {
  int row = 1;  // within the world's rows and columns
  int column = 1;
  std::string file;
};

struct InteractiveOptions {
  std::optional<std::uint64_t> seed;
  int pace = 0;  // cycles a second, 0 as fast as possible
  LineageFiles lineage;
  std::optional<std::string> journal;  // the session's actions written as an events file
  std::optional<std::string> events;   // an events file to act on between cycles
};

struct BatchOptions {
  std::uint64_t cycles = 0;            // with --cycles; else
  std::optional<std::uint64_t> until;  // run until the cycle number reaches this
  std::optional<std::string> events;
  std::optional<std::string> load;
  std::optional<WorldSize> size;  // with --size; else the loaded world's, or the classic size
  std::optional<std::string> map;
  std::vector<CellPlacement> cells;
  std::optional<std::int16_t> mutation;
  std::optional<std::uint64_t> seed;
  std::optional<std::string> log;
  bool append = false;
  std::uint64_t logEvery = 1;
  std::optional<std::string> save;
  std::optional<std::uint64_t> every;
  bool stopOnExtinction = false;
  bool quiet = false;
  LineageFiles lineage;
  std::optional<std::string> csv;
  std::optional<std::string> manifest;
  std::optional<std::string> watch;  // the folder of the files a viewer reads
  std::uint64_t run = 0;  // --run: the run's number in a sweep, "{run}" in the output names
  std::uint64_t watchEveryMs = 500;
  std::vector<std::string> words;  // the whole command line, for the manifest
};

enum class Mode { interactive, batch, analyze, done };

struct CommandLine {
  Mode mode = Mode::interactive;
  InteractiveOptions interactive;
  BatchOptions batch;
  AnalyzeOptions analyze;
  int status = 0;  // with Mode::done: help or version shown (0), or a usage error (2)
};

// Parses the arguments. Help, the version and usage errors are written here (help and version
// to stdout, a usage error as one line on stderr), and the result says the program is done.
CommandLine parseCommandLine(int argc, char** argv);

// "ROW,COL=CELL" with ROW,COL as mapPlaceIn reads it for a world of `size`.
std::optional<CellPlacement> cellPlacement(std::string_view text, WorldSize size);

}  // namespace tavo
