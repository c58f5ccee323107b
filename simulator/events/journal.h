#pragma once
// The journal of an operator's session: every action in the console that changes the world, the
// run or its files, appended as a line of an events file as it happens, stamped with the cycle
// it took effect (0 in the start-up console). Cells and terrain are written as they were read,
// a loaded status file with its SHA-256, so that `tavo batch --seed N --events JOURNAL` replays
// a seeded session byte for byte even when the files have changed since.

#include <cstdint>
#include <optional>
#include <string>

#include "shared/posixfile.h"
#include "simulator/events/eventsfile.h"
#include "simulator/interactive/console/operatoraction.h"

namespace tavo {

// The line an action stands for, or nothing for one that changes nothing (N, F).
std::optional<Event> journalEvent(const OperatorAction& action, std::uint64_t cycle);

// "# tavo 1.2.0 journal; seed 77", or that the draws came from the clock.
std::string journalHeader(const std::optional<std::uint64_t>& seed);

class Journal {
 public:
  Journal() = default;
  // Starts the journal at `path` with its header. A file that is not empty is refused
  // (std::runtime_error), so that no earlier session's journal is lost; one that cannot be
  // written is a Failure.
  Journal(const std::string& path, const std::optional<std::uint64_t>& seed);

  bool isOpen() const { return file_.isOpen(); }
  // The action's line, written whole, before the action is applied.
  void record(const OperatorAction& action, double cycleNumber);

 private:
  PosixFile file_;
};

}  // namespace tavo
