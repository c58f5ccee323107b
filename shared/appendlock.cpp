#include "shared/appendlock.h"

#include <sys/file.h>

#include <cerrno>

#include "shared/failures.h"
#include "shared/retry.h"
#include "shared/systemcalls.h"

namespace tavo {

AppendLock lockForAppending(const PosixFile& file) {
  if (!file.isRegularFile()) return AppendLock::held;
  const int result =
      retryInterrupted([&] { return systemCalls().flock(file.descriptor(), LOCK_EX | LOCK_NB); });
  if (result == 0) return AppendLock::held;
  if (errno == EWOULDBLOCK) return AppendLock::inUse;
  if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return AppendLock::held;
  throwErrno(errno, file.name());
}

}  // namespace tavo
