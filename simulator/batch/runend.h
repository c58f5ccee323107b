#pragma once
// A batch run's end: its outputs closed and its world saved whatever stopped it, each failure
// in one line, the manifest, and how the run ended as a viewer shows it.

#include <string>

#include "simulator/batch/runstate.h"

namespace tavo::batch {

void reportFailure(const OutputFailure& failure, const std::string& after);
int finishOutputs(Run& run);
void writeManifest(Run& run, bool finished);
std::string endOf(const Outcome& outcome, int status);

}  // namespace tavo::batch
