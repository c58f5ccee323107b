#pragma once
// The ways a program's run ends, told apart in one place for every program's main: it returns
// (status 0 unless the body says otherwise), the user ends it (ProgramEnd, Esc), a termination
// signal ends it (Interrupted), or a failure ends it (Failure, or memory running out, which is
// failure 7). The failure goes to the program's own error report.

#include <new>

#include "shared/failures.h"
#include "shared/signals.h"

namespace tavo {

// Runs `body` and gives the program's exit status: the body's own, ProgramEnd's,
// `onSignal(status)` for a termination signal (which may rescue what would be lost and gives
// the status to end with), or `report(code)` for a failure (which shows the report and gives
// the status).
template <typename Body, typename Report, typename OnSignal>
int exitStatusOf(Body&& body, Report&& report, OnSignal&& onSignal) {
  try {
    return body();
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const Interrupted& interrupted) {
    return onSignal(interrupted.status);
  } catch (const Failure& failure) {
    return report(failure.code());
  } catch (const std::bad_alloc&) {
    return report(failure::outOfMemory);
  }
}

// The status a termination signal asks for, for programs that have nothing to rescue.
inline int signalStatus(int status) { return status; }

}  // namespace tavo
