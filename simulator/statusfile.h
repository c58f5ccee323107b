#pragma once
// Reading a status file from disk (the layout is in simulator/core/statusimage.h).

#include <optional>
#include <string>

#include "simulator/core/statusimage.h"

namespace tavo {

// Reads and decodes a status file; nothing when it is no plain file or not a whole status file.
// A missing or unreadable file is a Failure.
std::optional<SavedWorld> readStatusFile(const std::string& path);

}  // namespace tavo
