#pragma once
// What the operator asked for in the console, as a value: each command's dialogue yields one,
// and the menu loop applies it. Every change the operator makes to the world passes through
// applyAction.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "shared/basictypes.h"
#include "shared/posixfile.h"
#include "shared/replacelock.h"
#include "simulator/core/worldchange.h"

namespace tavo {

struct Simulator;

// C, K, M and H change the world: change::PlaceCell, SetTerrain, SetMutation and LoadWorld.
namespace action {

struct SaveStatus {  // L: the world saved under `path`
  std::string path;
  // The file there now, open for reading: its bytes beyond the layout are kept.
  std::optional<PosixFile> old;
  // The lock tavo batch takes on a file it replaces whole, held until the save is written; and
  // that of the population snapshot it writes, when the snapshot's name is its own.
  ReplaceLock lock;
  ReplaceLock snapshotLock;
};
struct StatisticsOn {  // S while the log is off: the log, open for appending
  PosixFile log;
};
struct StatisticsOff {};  // S while the log is on
struct OneStep {};        // N: one cycle, then the console again
struct Continue {};       // F
struct End {};            // Esc

}  // namespace action

using OperatorAction =
    std::variant<change::PlaceCell, change::SetTerrain, change::SetMutation, change::LoadWorld,
                 action::SaveStatus, action::StatisticsOn, action::StatisticsOff, action::OneStep,
                 action::Continue, action::End>;

// Changes the world through the engine's operations and shows the change; the cursor is left
// where the command leaves it.
void applyAction(Simulator& sim, OperatorAction action);

}  // namespace tavo
