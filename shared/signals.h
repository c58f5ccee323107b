#pragma once
// The termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) as a flag that every wait and every
// read loop of every program checks. The handlers only note the signal. They are installed
// without SA_RESTART, so a call that blocks (a read, the open of a FIFO, a wait) returns EINTR
// when a signal arrives; the loop around it then calls `throwIfTerminated`, and the program
// leaves through its normal restore path with the status the signal asks for.

#include <signal.h>

#include <array>

namespace tavo {

// Thrown when a termination signal arrived: the program leaves through its normal restore path
// and exits with `status` (130 for Ctrl-C / SIGINT, 128 + the signal otherwise).
struct Interrupted {
  int status = 130;
};

// The exit status a termination signal asks for.
constexpr int terminationStatus(int signal) { return signal == SIGINT ? 130 : 128 + signal; }

// The signal that asked the program to end, or 0.
int pendingTerminationSignal();

// Throws Interrupted once a termination signal arrived; costs one read of a flag otherwise.
void throwIfTerminated();

// Installs the handlers for as long as it lives and gives back the ones it found. A program
// without a terminal session (a line dialogue, a batch run) holds one in its main; the terminal
// session holds one of its own. Nesting is fine.
class TerminationHandlers {
 public:
  TerminationHandlers();
  ~TerminationHandlers();
  TerminationHandlers(const TerminationHandlers&) = delete;
  TerminationHandlers& operator=(const TerminationHandlers&) = delete;

 private:
  std::array<struct sigaction, 4> previous_{};
};

// Forgets a noted signal. For tests that raise a signal in their own process: a program ends
// once a signal is noted and never needs this.
void forgetTerminationSignal();

}  // namespace tavo
