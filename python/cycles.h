#pragma once
// Cycles run from Python: without the interpreter's lock, so that other threads (and other
// worlds) go on meanwhile, and, in the main thread, stopping between two cycles for Ctrl-C.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "python/pythonworld.h"

namespace tavo::python {

namespace py = pybind11;

// Runs `cycles` cycles. With `every` above 0, the census of every cycle whose record carries a
// cycle number c with (c - 1) mod every = 0 goes into `records` (the cycles `tavo batch
// --log-every` logs). A signal handler's exception (KeyboardInterrupt) ends the run after a
// whole cycle and goes on to the caller as pybind11::error_already_set; what was run stays.
void runCycles(PythonWorld& world, std::uint64_t cycles, std::uint64_t every,
               std::vector<StatisticsRecord>& records);

}  // namespace tavo::python
