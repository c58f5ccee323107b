/*
 * Runs cycles in slices of about signalInterval with the interpreter's lock released, and takes
 * the lock back between slices so that signal handlers can run. Sampled cycles add their record
 * and text rows to the caller's Samples as they happen, so these survive an interrupted run.
 */
#include "python/cycles.h"

#include <chrono>

#include "simulator/core/lineagetext.h"
#include "simulator/core/sampling.h"

namespace tavo::python {

namespace {

using Clock = std::chrono::steady_clock;

bool inMainThread() {
  const py::object main = py::module_::import("threading").attr("main_thread")();
  return py::int_(main.attr("ident")).cast<unsigned long>() == PyThread_get_thread_ident();
}

}  // namespace

void runCycles(PythonWorld& world, std::uint64_t cycles, Samples& samples) {
  // Signal handlers run in the main thread only: other threads never stop early.
  const bool interruptible = inMainThread();
  std::uint64_t done = 0;
  while (done < cycles) {
    {
      const py::gil_scoped_release unlocked;
      const Clock::time_point until = Clock::now() + signalInterval;
      while (done < cycles) {
        // The record of the end of this cycle carries the next number.
        const bool sampled =
            cycleIsSampled(std::uint64_t(world.world().cycleNumber) + 1, samples.every);
        // The census is asked for only when sampled, and only then is report.statistics read
        // below. With `every` 10 and the counter at 10, the record carries 11 and is sampled.
        const CycleReport report = world.advance(sampled ? Census::take : Census::skip);
        ++done;
        if (sampled) {
          samples.records.push_back(*report.statistics);
          if (samples.diversity) {
            appendDiversityRow(samples.diversityRows, world.lineage(), report.cycleNumber);
          }
          if (samples.abundance) {
            appendAbundanceRows(samples.abundanceRows, world.lineage(), report.cycleNumber,
                                samples.abundanceMin, world.abundanceMarks);
          }
        }
        // The clock is read after a cycle, so each slice makes progress even when one cycle
        // outlasts the interval. Outside the main thread the loop runs to the end without a break.
        if (interruptible && Clock::now() >= until) break;
      }
    }
    // The block above has ended, so the lock is held again, as this call requires.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
}

}  // namespace tavo::python
