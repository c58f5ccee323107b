#pragma once
// What an event does to the world: a mutation frequency, a cell, a terrain or a saved world, each
// through the engine's operations, with the files it names read strictly (a missing cell file is
// a failure, never a new empty one). Saving, the log and the run's end are the front end's.

#include <optional>
#include <stdexcept>
#include <string>

#include "shared/failures.h"
#include "shared/sha256.h"
#include "simulator/core/world.h"
#include "simulator/events/eventschedule.h"
#include "simulator/events/eventsfile.h"

namespace tavo {

// A file an event names could not be used: the line on stderr names it.
struct EventFileError {
  std::string file;
  std::string text;
  int code = failure::pathFileAccessError;  // the failure's own, when it was one
};

// Applies the action when it is one of the world's (as the change it comes to) and says whether
// it was. A load takes the file's generator when the run's draws are seeded (as H does),
// else the draws go on as they were. A file the action names is read once, whole (a pipe too),
// and `fileRead` takes the SHA-256 of the very bytes used.
bool applyToWorld(World& world, const EventAction& action,
                  std::optional<Sha256>* fileRead = nullptr);

// The action with the files it names read into it, as a journal writes it: a cell's genes and
// a map's terrain written in the line, a load with its file's SHA-256 (which the load then
// checks, so that what is loaded is what the line names). EventFileError when a file cannot
// be read or a map does not fit a world of `size`.
EventAction withFilesRead(const EventAction& action, WorldSize size);

// What the conditions of `schedule` count at a cycle's end: the species only when one asks for
// them, the roots and taxa from the world's lineage when it keeps one.
CycleCounts countsAtCycleEnd(World& world, const EventSchedule& schedule,
                             std::uint64_t individuals);

// The text of an events file (Failure when it cannot be read; one much larger than any
// experiment's is Failure too, so that a device that never ends is not read for ever).
std::string readEventsText(const std::string& path);

}  // namespace tavo
