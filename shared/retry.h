#pragma once
// The one loop over system calls that a signal interrupts (EINTR) and transfers that come back
// short. A signal asking the program to end interrupts the call, and is acted on here
// (throwIfTerminated), so that no read or write keeps a program alive that was told to end.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

#include "shared/signals.h"

namespace tavo {

// Makes `call` again while it fails with EINTR; gives what the last call returned (a negative
// value with errno set when it failed otherwise).
template <class Call>
auto retryInterrupted(Call&& call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
    throwIfTerminated();
  }
}

// The same for a call that gives its error number itself, as posix_fallocate does (0 when done).
template <class Call>
int retryInterruptedError(Call&& call) {
  for (;;) {
    const int error = call();
    if (error != EINTR) return error;
    throwIfTerminated();
  }
}

// Moves `size` bytes in steps. `step(done)` moves some of the bytes from `done` on and gives how
// many: 0 when nothing more will move (the end of what is read, a full disk for what is
// written), negative with errno for a failure, which goes to `fail(errno)` (it throws). Gives
// the bytes moved, fewer than `size` only when a step moved none. A termination signal noted
// after a short step ends the transfer (Interrupted).
template <class Step, class Fail>
std::size_t transferAll(std::size_t size, Step&& step, Fail&& fail) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t moved = retryInterrupted([&] { return step(done); });
    if (moved < 0) fail(errno);
    if (moved == 0) break;
    done += static_cast<std::size_t>(moved);
    // A pipe's transfer that comes back short may have been cut by a signal after taking part
    // of the bytes; its other end may never take the rest, and no second signal may come.
    if (done < size) throwIfTerminated();
  }
  return done;
}

}  // namespace tavo
