#include "shared/signals.h"

namespace tavo {

namespace {

// A handler cannot reach any object; it may only set plain data of this type.
volatile sig_atomic_t terminationSignal = 0;

constexpr std::array<int, 4> terminationSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void noteTermination(int signal) { terminationSignal = signal; }

}  // namespace

int pendingTerminationSignal() { return terminationSignal; }

void throwIfTerminated() {
  const int signal = terminationSignal;
  if (signal != 0) throw Interrupted{terminationStatus(signal)};
}

void forgetTerminationSignal() { terminationSignal = 0; }

TerminationHandlers::TerminationHandlers() {
  struct sigaction termination {};
  termination.sa_handler = noteTermination;
  sigemptyset(&termination.sa_mask);
  // Not restarted: a blocking call must return, so that its loop can see the flag and end the
  // program instead of waiting on forever for a terminal that was closed.
  termination.sa_flags = 0;
  for (std::size_t k = 0; k < terminationSignals.size(); ++k) {
    ::sigaction(terminationSignals[k], &termination, &previous_[k]);
  }
}

TerminationHandlers::~TerminationHandlers() {
  for (std::size_t k = 0; k < terminationSignals.size(); ++k) {
    ::sigaction(terminationSignals[k], &previous_[k], nullptr);
  }
}

}  // namespace tavo
