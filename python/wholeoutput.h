#pragma once
// How the module writes a file it replaces whole (a saved world, the lineage tables, a CSV):
// under the lock tavo batch takes on such an output, so that a file a batch run or another
// script is writing is neither written over nor, later, replaced under this one's feet.

#include <cstdint>
#include <span>
#include <string>

#include "shared/replacelock.h"

namespace tavo::python {

// The lock of `path`, held while it lives: FileError (EBUSY, "in use by another run") when
// another run holds it, FileError for what the system refused.
ReplaceLock lockForReplacing(const std::string& path);

// Writes `bytes` as the whole of `path` under its lock, or fails as lockForReplacing does or
// with the system's error.
void writeWholeOutput(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace tavo::python
