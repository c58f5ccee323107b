#pragma once
// The key layer. Keys wait in a queue that the terminal mirror fills (through `pump`) or that a
// test fills from a script. F1 is an event, not a queued key: delivering it runs the attached
// handler, or drops it while none is attached.
//
// The queue holds at most `queueLimit` keys; a key that comes while it is full is dropped, as a
// PC's keyboard buffer drops it, so that keys typed or pasted while cycles run never take more
// than a fixed amount of memory. F1 and the keys that `interceptKey` takes still work then.

#include <chrono>
#include <cstddef>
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
  // Fetches input from the outside into the queue. With Wait::yes it presents the screen whole
  // first and returns only once at least one key or event was delivered; with Wait::no it only
  // takes what is there, and never presents. Empty in tests.
  std::function<void(Keyboard&, Wait)> pump;
  // Waits until the deadline or until input was delivered (see waitUntil). Empty in tests.
  std::function<void(Keyboard&, std::chrono::steady_clock::time_point)> waitPump;

  // The F1 handler; empty until a program attaches one.
  std::function<void()> onF1;
  // While set, the space bar raises the F1 event too (for terminals that keep F1 for themselves).
  bool spaceRaisesF1 = false;
  // Offered every key that is not the F1 event before it is queued; a key it takes (returns
  // true for) is not queued. The simulator takes its pace keys this way while cycles run.
  std::function<bool(Key)> interceptKey;

  // Input arriving from the terminal or a script.
  void deliver(Key key);
  // Test scripts: queue a whole text as keys, one character each.
  void deliverText(std::string_view text);

  // The three reads: waiting, non-waiting, and waiting without taking the key.
  Key waitKey();
  std::optional<Key> takeKey();
  Key waitWithoutTaking();

  // Called between steps of long work: at most every `pollInterval`, lets the pump notice F1,
  // keys and signals; otherwise costs one clock read. It never presents the screen.
  void poll();
  std::chrono::microseconds pollInterval{2000};

  // Waits without using the processor until `deadline`, returning early once input was
  // delivered (a key queued or taken by interceptKey, the F1 event) or a termination signal
  // arrived. Returns at once without a wait pump.
  void waitUntil(std::chrono::steady_clock::time_point deadline);

  static constexpr std::size_t queueLimit = 4096;

  bool hasKey() const { return !queue_.empty(); }
  std::size_t queuedKeys() const { return queue_.size(); }
  void clear() { queue_.clear(); }

 private:
  void fill(Wait wait);

  std::deque<Key> queue_;
  std::chrono::steady_clock::time_point lastPoll_{};
};

}  // namespace tavo
