#pragma once
// The locks the interactive program takes on the files it writes, the ones tavo batch takes on
// them. Those its options name are locked from start-up, before the screen opens, to the end: a
// batch run (or a script, or another tavo) on one is refused at once. The journal holds its own
// lock (simulator/events/journal.h). A file named as the cycles run (an events file's save, a
// population snapshot named with "{cycle}") is locked while it is written.

#include <optional>
#include <string>
#include <vector>

#include "shared/posixfile.h"
#include "shared/replacelock.h"
#include "simulator/commandline.h"
#include "simulator/runfiles/lineagefiles.h"

namespace tavo {

struct OutputLocks {
  std::vector<ReplaceLock> replaced;  // --phylogeny, --newick, --population (its name as given)
  PosixFile abundance;                // --abundance's lock, on a descriptor of its own
};

// Takes them all: Refusal when another run holds one, FileFailure when one cannot be taken (its
// folder is missing), as tavo batch refuses them before its first cycle. Two of them, the
// journal's too, that name one file (also through a link) are refused first (Refusal, status 2),
// as tavo batch refuses them: the program would take its own lock for another run's.
OutputLocks lockOutputs(const InteractiveOptions& options);

// The population snapshot's name at `cycle` when it needs a lock of its own: "{cycle}" makes it
// one of many names, which other runs may write too.
std::optional<std::string> snapshotOfItsOwn(const LineageFiles& files, double cycle);

// The lock of a file replaced while the cycles run, for an events file: one another run holds
// is a failure that ends the program with the error report (55, File already open, as for the
// gene database another tavo holds), as a file an event cannot write is. One that cannot be
// taken for another reason leaves the write to succeed or fail on its own.
ReplaceLock lockWhileRunning(const std::string& path);

}  // namespace tavo
