#pragma once
// The lock of a file that runs append to (a statistics log, a diversity or abundance file): every
// program that appends to one (tavo batch, the interactive S, the Python module's run) holds
// flock's exclusive lock on the file itself while it has it open, so that two runs never
// interleave their records in one file. A pipe or a device is not locked: there is nothing there
// to keep whole.

#include <string>
#include <string_view>

#include "shared/posixfile.h"

namespace tavo {

enum class AppendLock { held, inUse };

// Takes the lock on `file` without waiting; it goes when the file is closed. A file system
// without locks (some network ones) cannot keep two runs apart, and does not stop this one.
AppendLock lockForAppending(const PosixFile& file);

// The file `path` names, open for appending and locked while it is open (Refusal when another
// run holds it).
PosixFile openLockedForAppending(const std::string& path);

// A run adds to a file that already holds something only when it was told to (tavo batch's
// --append, an event's `log FILE append`, the Python module's append=True): a run that meant a
// file of its own never mixes its records with another's.
constexpr bool mayAppendTo(off_t length, bool append) { return append || length == 0; }
// The refusal's words, "the WHAT is not empty; ASK to add to it", with ASK the way the front end
// asks ("give --append").
std::string notEmptyText(std::string_view what, std::string_view ask);

}  // namespace tavo
