/*
 * Keys go into a Keyboard through deliver and deliverText and come back out through waitKey,
 * takeKey and waitWithoutTaking, with counters recording what the handlers received on the way. A
 * delivered key meets the F1 check first, then interceptKey, and what neither takes joins a
 * bounded queue. The reading calls look at the queue first and turn to pump when it is empty,
 * passing Wait::yes when they must have a key and Wait::no from takeKey. The pumps are lambdas
 * over each test's locals, so no terminal is involved.
 */
#include "shared/console/keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavo {
namespace {

TEST(Keyboard, F1RunsTheHandlerOrIsDropped) {
  Keyboard keyboard;
  keyboard.deliver(keys::f1);
  EXPECT_FALSE(keyboard.hasKey());

  int raised = 0;
  keyboard.onF1 = [&] { ++raised; };
  keyboard.deliver(Key::of('a'));
  keyboard.deliver(keys::f1);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(keyboard.waitKey(), Key::of('a'));
  EXPECT_FALSE(keyboard.hasKey());
}

TEST(Keyboard, SpaceRaisesF1OnlyWhileAsked) {
  Keyboard keyboard;
  int raised = 0;
  keyboard.onF1 = [&] { ++raised; };
  keyboard.deliverText(" ");
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(keyboard.waitKey(), Key::of(' '));

  keyboard.spaceRaisesF1 = true;
  // The space sits between two letters to show that it leaves no gap in the queue: x and y come
  // out next to each other, and the space becomes the one F1 event.
  keyboard.deliverText("x y");
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(keyboard.waitKey(), Key::of('x'));
  EXPECT_EQ(keyboard.waitKey(), Key::of('y'));
}

TEST(Keyboard, ReadsInOrderAndPeeksWithoutTaking) {
  Keyboard keyboard;
  keyboard.deliver(keys::up);
  // A byte above 0x7F must arrive as 0x9B and not as a negative number, which a signed char would
  // give if it were widened directly.
  keyboard.deliverText("\x9B");
  EXPECT_EQ(keyboard.waitWithoutTaking(), keys::up);
  EXPECT_EQ(keyboard.waitWithoutTaking(), keys::up);
  EXPECT_EQ(keyboard.takeKey(), keys::up);
  EXPECT_EQ(keyboard.waitKey(), Key::of(0x9B));
  EXPECT_EQ(keyboard.takeKey(), std::nullopt);
}

TEST(Keyboard, WaitingWithoutPumpOrKeyEndsTheScript) {
  Keyboard keyboard;
  // With an empty queue and no pump no key can ever come, so both waiting calls throw instead of
  // blocking forever.
  EXPECT_THROW(keyboard.waitKey(), ScriptEnded);
  EXPECT_THROW(keyboard.waitWithoutTaking(), ScriptEnded);
}

TEST(Keyboard, WaitingPumpsUntilAKeyIsQueued) {
  Keyboard keyboard;
  int raised = 0;
  keyboard.onF1 = [&] { ++raised; };
  std::vector<Wait> calls;
  // The first round brings only the F1 event, which queues nothing: the wait must go on.
  keyboard.pump = [&](Keyboard& k, Wait wait) {
    calls.push_back(wait);
    // The call is recorded before this test of the size, so size 1 means the first round, which
    // gets F1, and the second round gets 'k'.
    k.deliver(calls.size() == 1 ? keys::f1 : Key::of('k'));
  };
  EXPECT_EQ(keyboard.waitWithoutTaking(), Key::of('k'));
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(calls, (std::vector<Wait>{Wait::yes, Wait::yes}));
  EXPECT_EQ(keyboard.waitKey(), Key::of('k'));
  // The peek left 'k' in the queue, so waitKey found it there and had no reason to pump a third
  // time.
  EXPECT_EQ(calls.size(), 2u);
}

TEST(Keyboard, TakingPumpsOnceWithoutWaitingAndOnlyWhenEmpty) {
  Keyboard keyboard;
  std::vector<Wait> calls;
  keyboard.pump = [&](Keyboard&, Wait wait) { calls.push_back(wait); };
  EXPECT_EQ(keyboard.takeKey(), std::nullopt);
  // The pump delivered nothing, yet takeKey asked just once and returned empty instead of looping
  // as the waits do.
  EXPECT_EQ(calls, std::vector<Wait>{Wait::no});
  keyboard.deliverText("q");
  EXPECT_EQ(keyboard.takeKey(), Key::of('q'));
  EXPECT_EQ(calls.size(), 1u);
}

TEST(Keyboard, PollPumpsAtMostOncePerInterval) {
  Keyboard keyboard;
  int pumped = 0;
  keyboard.pump = [&](Keyboard&, Wait wait) {
    EXPECT_EQ(wait, Wait::no);
    ++pumped;
  };
  keyboard.pollInterval = std::chrono::hours(1);
  keyboard.poll();
  keyboard.poll();
  keyboard.poll();
  // The first poll is due at once; the next two fall within the same hour and are skipped.
  EXPECT_EQ(pumped, 1);

  // A new interval counts from the next poll on. With zero every poll is due, so two more calls
  // bring the count from 1 to 3.
  keyboard.pollInterval = std::chrono::microseconds(0);
  keyboard.poll();
  keyboard.poll();
  EXPECT_EQ(pumped, 3);
}

TEST(Keyboard, PollWithoutPumpDoesNothing) {
  Keyboard keyboard;
  keyboard.pollInterval = std::chrono::microseconds(0);
  keyboard.poll();
  EXPECT_FALSE(keyboard.hasKey());
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

TEST(Keyboard, InterceptKeyTakesKeysBeforeTheQueueButNeverTheF1Event) {
  Keyboard keyboard;
  int raised = 0;
  keyboard.onF1 = [&] { ++raised; };
  keyboard.spaceRaisesF1 = true;
  std::vector<Key> offered;
  keyboard.interceptKey = [&](Key key) {
    offered.push_back(key);
    return key == Key::of('+');
  };
  keyboard.deliverText("a+ b");
  keyboard.deliver(keys::f1);
  EXPECT_EQ(raised, 2);
  // The space is missing here because it turned into F1 before the interceptor was asked; '+' was
  // offered and taken, so it never reaches the queue.
  EXPECT_EQ(offered, (std::vector<Key>{Key::of('a'), Key::of('+'), Key::of('b')}));
  EXPECT_EQ(keyboard.waitKey(), Key::of('a'));
  EXPECT_EQ(keyboard.waitKey(), Key::of('b'));
  EXPECT_FALSE(keyboard.hasKey());
}

// A full queue drops the keys that come, as a PC's keyboard buffer does; F1 and intercepted
// keys go on working, and a key taken makes room for one more.
TEST(Keyboard, AFullQueueDropsFurtherKeys) {
  Keyboard keyboard;
  int raised = 0;
  keyboard.onF1 = [&] { ++raised; };
  int paceKeys = 0;
  keyboard.interceptKey = [&](Key key) {
    if (key != Key::of('+')) return false;
    ++paceKeys;
    return true;
  };
  // One place is left: 'b' fills it, 'c' and 'd' are dropped, and '+' still reaches the
  // interceptor although the queue is full.
  keyboard.deliverText(std::string(Keyboard::queueLimit - 1, 'a'));
  keyboard.deliverText("bcd+");
  keyboard.deliver(keys::f1);
  EXPECT_EQ(keyboard.queuedKeys(), Keyboard::queueLimit);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(paceKeys, 1);
  EXPECT_EQ(keyboard.takeKey(), Key::of('a'));
  keyboard.deliverText("ef");
  EXPECT_EQ(keyboard.queuedKeys(), Keyboard::queueLimit);
  std::string rest;
  // There is no pump, so takeKey returns nullopt once the queue is drained and the loop ends. What
  // remains besides the 'a's is 'b' and the 'e' that got the freed place; 'f' came too late.
  while (const std::optional<Key> key = keyboard.takeKey()) {
    if (key->character != 'a') rest += static_cast<char>(key->character);
  }
  EXPECT_EQ(rest, "be");
}

TEST(Keyboard, TimedWaitsGoToTheirPumpAndReturnAtOnceWithout) {
  Keyboard keyboard;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
  keyboard.waitUntil(deadline);  // no pump: returns at once

  std::vector<std::chrono::steady_clock::time_point> waits;
  keyboard.waitPump = [&](Keyboard&, std::chrono::steady_clock::time_point until) {
    waits.push_back(until);
  };
  // The deadline must reach waitPump unchanged and in a single call, even though this pump returns
  // long before that time.
  keyboard.waitUntil(deadline);
  EXPECT_EQ(waits, std::vector{deadline});
}

}  // namespace
}  // namespace tavo
