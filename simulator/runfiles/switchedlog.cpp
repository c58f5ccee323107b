/*
 * Keeps `on` and the writer in step, clearing `on` before a close that may throw.
 */
#include "simulator/runfiles/switchedlog.h"

#include <utility>

namespace tavo {

void SwitchedLog::switchOn(LogWriter opened) {
  switchOff();
  writer = std::move(opened);
  on = true;
}

void SwitchedLog::switchOff() {
  if (!on) return;
  on = false;
  writer.close();
  writer = LogWriter();
}

}  // namespace tavo
