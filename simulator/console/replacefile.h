#pragma once
// Replacing a file whole. The new content goes into a temporary file in the same folder, which
// is flushed to disk and then renamed over the name: whoever looks at the name, also after the
// program was killed at any moment, finds the old file or the new one, complete.

#include <cstdint>
#include <span>
#include <string>

#include "shared/posixfile.h"

namespace tavo {

// Makes `path` hold `head` from offset 0 and, when `old` is given (the file now at `path`),
// the old bytes beyond the end of `head`, so a longer file keeps its tail. The new file keeps
// the old one's permission bits; a new name gets 0666 less the umask. On a failure the
// temporary file is removed and the failure goes on; the name is then untouched.
void replaceFile(const std::string& path, std::span<const std::uint8_t> head, const PosixFile* old);

}  // namespace tavo
