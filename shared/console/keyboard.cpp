#include "shared/console/keyboard.h"

namespace tavo {

void Keyboard::deliver(Key key) {
  const bool raisesF1 = key == keys::f1 || (spaceRaisesF1 && key == Key::of(' '));
  if (!raisesF1) {
    // Copied first, as the F1 handler below: the hook may replace itself.
    if (const auto intercept = interceptKey; intercept && intercept(key)) return;
    if (queue_.size() < queueLimit) queue_.push_back(key);
    return;
  }
  // Copied first: the handler may attach another handler or detach itself.
  if (const auto handler = onF1) handler();
}

void Keyboard::deliverText(std::string_view text) {
  for (const char c : text) deliver(Key::of(static_cast<std::uint8_t>(c)));
}

Key Keyboard::waitKey() {
  fill(Wait::yes);
  const Key key = queue_.front();
  queue_.pop_front();
  return key;
}

std::optional<Key> Keyboard::takeKey() {
  if (queue_.empty() && pump) pump(*this, Wait::no);
  if (queue_.empty()) return std::nullopt;
  const Key key = queue_.front();
  queue_.pop_front();
  return key;
}

Key Keyboard::waitWithoutTaking() {
  fill(Wait::yes);
  return queue_.front();
}

void Keyboard::poll() {
  const auto now = std::chrono::steady_clock::now();
  const bool polledBefore = lastPoll_ != std::chrono::steady_clock::time_point{};
  if (polledBefore && now - lastPoll_ < pollInterval) return;
  lastPoll_ = now;
  if (pump) pump(*this, Wait::no);
}

void Keyboard::waitUntil(std::chrono::steady_clock::time_point deadline) {
  if (waitPump) waitPump(*this, deadline);
}

// An F1 event wakes the pump without queueing a key, so the wait goes on until a key is there.
void Keyboard::fill(Wait wait) {
  while (queue_.empty()) {
    if (!pump) throw ScriptEnded();
    pump(*this, wait);
  }
}

}  // namespace tavo
