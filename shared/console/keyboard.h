#pragma once
// The key layer. Keys wait in a queue that the terminal mirror fills (through `pump`) or that a
// test fills from a script. F1 is an event, not a queued key: delivering it runs the attached
// handler, or drops it while none is attached.

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>

#include "shared/console/keys.h"
#include "shared/signals.h"

namespace tavo {

// Thrown by a waiting read when a test's script has no key left: ends the scenario.
struct ScriptEnded : std::logic_error {
  ScriptEnded() : std::logic_error("the key script ran out") {}
};

enum class Wait { no, yes };

class Keyboard {
 public:
  // Fetches input from the outside into the queue, presenting the screen first. With Wait::yes
  // it returns only once at least one key or event was delivered. Empty in tests.
  std::function<void(Keyboard&, Wait)> pump;

  // The F1 handler; empty until a program attaches one.
  std::function<void()> onF1;
  // While set, the space bar raises the F1 event too (for terminals that keep F1 for themselves).
  bool spaceRaisesF1 = false;

  // Input arriving from the terminal or a script.
  void deliver(Key key);
  // Test scripts: queue a whole text as keys, one character each.
  void deliverText(std::string_view text);

  // The three reads: waiting, non-waiting, and waiting without taking the key.
  Key waitKey();
  std::optional<Key> takeKey();
  Key waitWithoutTaking();

  // Called between steps of long work: at most every `pollInterval`, lets the pump notice F1
  // and present the screen; otherwise costs one clock read.
  void poll();
  std::chrono::microseconds pollInterval{2000};

  bool hasKey() const { return !queue_.empty(); }
  void clear() { queue_.clear(); }

 private:
  void fill(Wait wait);

  std::deque<Key> queue_;
  std::chrono::steady_clock::time_point lastPoll_{};
};

}  // namespace tavo
