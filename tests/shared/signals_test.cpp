#include "shared/signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tavo {
namespace {

// Each case forgets the signal it raised, so the next case (and the rest of the test program)
// starts clean.
struct ForgetAfterwards {
  ~ForgetAfterwards() { forgetTerminationSignal(); }
};

struct SignalCase {
  int signal = 0;
  int status = 0;
};

TEST(TerminationHandlers, NoteEachSignalAndThrowItsExitStatus) {
  const SignalCase cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}};
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.signal);
    ForgetAfterwards forget;
    TerminationHandlers handlers;
    EXPECT_EQ(pendingTerminationSignal(), 0);
    EXPECT_NO_THROW(throwIfTerminated());
    ::raise(c.signal);
    EXPECT_EQ(pendingTerminationSignal(), c.signal);
    try {
      throwIfTerminated();
      ADD_FAILURE() << "no Interrupted thrown";
    } catch (const Interrupted& interrupted) {
      EXPECT_EQ(interrupted.status, c.status);
    }
  }
}

// Without SA_RESTART a read that nothing will ever satisfy returns, so its loop can end.
TEST(TerminationHandlers, LetABlockingReadReturnWithEintr) {
  ForgetAfterwards forget;
  TerminationHandlers handlers;
  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pthread_t reader = ::pthread_self();
  std::thread sender([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The signal is for the handlers, which only note it; the reading thread goes on.
    ::pthread_kill(reader, SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
  });
  char byte = 0;
  const ssize_t got = ::read(pipeEnds[0], &byte, 1);
  const int error = errno;
  sender.join();
  EXPECT_EQ(got, -1);
  EXPECT_EQ(error, EINTR);
  EXPECT_EQ(pendingTerminationSignal(), SIGTERM);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

TEST(TerminationHandlers, GiveBackTheHandlersTheyFound) {
  struct sigaction before {};
  ::sigaction(SIGHUP, nullptr, &before);
  {
    TerminationHandlers outer;
    struct sigaction during {};
    ::sigaction(SIGHUP, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
    { TerminationHandlers inner; }
    struct sigaction afterInner {};
    ::sigaction(SIGHUP, nullptr, &afterInner);
    EXPECT_EQ(afterInner.sa_handler, during.sa_handler)
        << "the inner handlers give back the outer ones";
  }
  struct sigaction after {};
  ::sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace tavo
