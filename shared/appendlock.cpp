#include "shared/appendlock.h"

#include <sys/file.h>

#include <cerrno>

#include "shared/failures.h"
#include "shared/filenamed.h"
#include "shared/refusal.h"
#include "shared/retry.h"
#include "shared/systemcalls.h"

namespace tavo {

namespace {

// A lock taken on a file that another run removed or replaced at that moment is tried again;
// a name that keeps changing under the run is treated as in use.
constexpr int lockAttempts = 100;

}  // namespace

AppendLock lockForAppending(const PosixFile& file) {
  if (!file.isRegularFile()) return AppendLock::held;
  const int result =
      retryInterrupted([&] { return systemCalls().flock(file.descriptor(), LOCK_EX | LOCK_NB); });
  if (result == 0) return AppendLock::held;
  if (errno == EWOULDBLOCK) return AppendLock::inUse;
  if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return AppendLock::held;
  throwErrno(errno, file.name());
}

PosixFile openLockedForAppending(const std::string& path) {
  for (int attempt = 0; attempt < lockAttempts; ++attempt) {
    PosixFile file(path, OpenMode::appendCreate);
    if (!file.isRegularFile()) return file;
    if (lockForAppending(file) == AppendLock::inUse) throw Refusal{path, inUseText};
    if (stillNames(path, file)) return file;
  }
  throw Refusal{path, inUseText};
}

std::string notEmptyText(std::string_view what, std::string_view ask) {
  return "the " + std::string(what) + " is not empty; " + std::string(ask) + " to add to it";
}

}  // namespace tavo
