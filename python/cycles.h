#pragma once
// Cycles run from Python: without the interpreter's lock, so that other threads (and other
// worlds) go on meanwhile, and, in the main thread, stopping between two cycles for Ctrl-C.

#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "python/pythonworld.h"

namespace tavo::python {

namespace py = pybind11;

// How long work runs between two looks at Python's signal flags: short enough that Ctrl-C
// answers at once, long enough that taking the lock back costs nothing.
inline constexpr auto signalInterval = std::chrono::milliseconds(20);

// What a run keeps of the cycles it samples: those whose record carries a cycle number c with
// (c - 1) mod every = 0, the cycles `tavo batch --log-every` logs. Nothing with `every` 0.
struct Samples {
  std::uint64_t every = 0;
  std::vector<StatisticsRecord> records;
  bool diversity = false;  // a diversity row for each, in `diversityRows`
  std::string diversityRows;
  bool abundance = false;  // the abundance rows of each, in `abundanceRows`
  std::int64_t abundanceMin = 1;
  std::string abundanceRows;
};

// Runs `cycles` cycles. A signal handler's exception (KeyboardInterrupt) ends the run after a
// whole cycle and goes on to the caller as pybind11::error_already_set; what was run stays.
void runCycles(PythonWorld& world, std::uint64_t cycles, Samples& samples);

}  // namespace tavo::python
