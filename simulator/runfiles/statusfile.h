#pragma once
// Reading a status file from disk (the layout is in simulator/core/statusimage.h).

#include <optional>
#include <string>

#include "simulator/core/statusimage.h"

namespace tavo {

// What a missing name means: a failure (a batch run, a script: the file was named on purpose),
// or no status file (the console's H: a typo like any other, also in the name of a folder).
enum class MissingFile { fails, isNoStatusFile };

// Reads and decodes a status file; nothing when it is no plain file or not a whole status file.
// An unreadable file is a Failure, and so is a missing one unless `missing` says otherwise.
std::optional<SavedWorld> readStatusFile(const std::string& path,
                                         MissingFile missing = MissingFile::fails);

}  // namespace tavo
