#pragma once
// The statistics log as a run switches it on and off while it goes: the operator's S, and an
// events file's `log FILE` and `log off`, in the interactive program and batch runs alike.
// While it is on, the run takes its census at the cycles it logs.

#include "simulator/runfiles/logwriter.h"

namespace tavo {

struct SwitchedLog {
  bool on = false;
  LogWriter writer;  // open exactly while on

  // On, writing to `opened`; a log that was on is closed first.
  void switchOn(LogWriter opened);
  // Off, the log closed; nothing when it is off. A delayed write error that the close meets is
  // the caller's failure, with the log off all the same.
  void switchOff();
};

}  // namespace tavo
