#pragma once
// What a file name stands for: the locks and the checks of two names of one file compare the
// files themselves, not the texts that name them.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "shared/posixfile.h"

namespace tavo {

// The file a name stands for, as an absolute name: symbolic links followed one by one (a link to
// a missing file gives that file, which writing through the link creates), and the folder
// without links or dots, so that two names of one file give one text.
std::string fileNamedBy(const std::string& path);

// The status of the file `path` names; none when there is none (Failure for another error).
std::optional<struct stat> statusOf(const std::string& path);

bool sameFile(const struct stat& a, const struct stat& b);

// Whether `path` still names the open `file`: another run may have removed or replaced it since
// it was opened.
bool stillNames(const std::string& path, const PosixFile& file);

}  // namespace tavo
