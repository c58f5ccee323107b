#pragma once
// The journal of an operator's session: every action in the console that changes the world, the
// run or its files, and every event of an events file that acts, appended as a line of an events
// file as it happens, stamped with the cycle it took effect (0 in the start-up console). Cells and
// terrain are written as they were read, a loaded status file with its SHA-256, so that `tavo batch
// --seed N --events JOURNAL` replays a seeded session byte for byte even when the files have
// changed since.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  // Starts the journal at `path` with its header, locked as tavo batch locks its log while the
  // journal is open. A file that another run holds is refused (Refusal), and one that is not
  // empty (std::runtime_error), so that no earlier session's journal is lost; one that cannot be
  // written is a Failure.
  Journal(const std::string& path, const std::optional<std::uint64_t>& seed);

  bool isOpen() const { return file_.isOpen(); }
  // The action's line, written whole, before the action is applied.
  void record(const OperatorAction& action, double cycleNumber);
  // The line of an events file's event, written as record writes the operator's, with the
  // files it reads already read into it (journalForm). A pause (or a `stop`, which pauses the
  // interactive program) is written as a comment, which a batch run passes over.
  void record(const Event& event, double cycleNumber);

  // What a batch run that replays the journal keeps of its events at the last line written
  // (simulator/events/schedulestate.h): a save the session writes holds it, so that it is the
  // very file the replay writes, and a place the replay can resume from. Empty when closed.
  std::vector<std::uint8_t> replayState() const;

 private:
  void write(const Event& event);

  PosixFile file_;
  int lines_ = 0;                   // written so far, the header's included
  std::size_t events_ = 0;          // lines that are events
  std::uint64_t lastCycle_ = 0;     // the cycle of the last of them
  std::optional<std::string> log_;  // the log on, as the replay names it
  bool logSwitched_ = false;
};

}  // namespace tavo
