#pragma once
// Helpers for the interactive program's tests: a simulator whose database lives in memory or,
// with a TempFolder made the current folder, in files under their fixed names.

#include "simulator/interactive/simulator.h"
#include "tests/simulator/core/worldfixture.h"
#include "tests/support/tempfolder.h"

namespace tavo::testing {

// A simulator whose two generations are in-memory stores, as after start-up.
inline void useMemoryDatabase(Simulator& sim) { tavo::useMemoryDatabase(sim.world); }

}  // namespace tavo::testing
