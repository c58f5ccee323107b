/*
 * Writes a file whole while holding its replace lock, and turns a Refusal of that lock into a
 * FileError with EBUSY.
 */
#include "python/wholeoutput.h"

#include <cerrno>

#include "python/fileerrors.h"
#include "shared/refusal.h"
#include "shared/wholefile.h"

namespace tavo::python {

ReplaceLock lockForReplacing(const std::string& path) {
  try {
    return onFile(path, [&] { return ReplaceLock(path); });
  } catch (const Refusal& refusal) {
    throw FileError{EBUSY, path, refusal.text};
  }
}

void writeWholeOutput(const std::string& path, std::span<const std::uint8_t> bytes) {
  // Named so that it lives until the write ends.
  const ReplaceLock lock = lockForReplacing(path);
  onFile(path, [&] { writeWholeFile(path, bytes, WritePolicy::strict); });
}

}  // namespace tavo::python
