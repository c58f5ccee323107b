/*
 * Drives the retry helpers with scripted outcomes instead of real system calls. Each table row
 * feeds its steps in turn to transferAll, then the test compares the bytes done, the failure
 * reported and the number of steps used. The second test does the same for calls that return their
 * error number directly.
 */
#include "shared/retry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

// What each step does in turn: a count of bytes moved, or -1 with the error number.
struct Step {
  ssize_t moved;
  int error;
};

struct TransferCase {
  std::string name;
  std::size_t size;
  std::vector<Step> steps;
  std::size_t expectedDone;
  int expectedFailure;  // 0 when none
};

TEST(Retry, TransferAllMovesEveryByteThroughShortAndInterruptedSteps) {
  const std::vector<TransferCase> cases = {
      {"whole at once", 10, {{10, 0}}, 10, 0},
      {"short steps", 10, {{3, 0}, {3, 0}, {4, 0}}, 10, 0},
      {"interrupted, then whole", 10, {{-1, EINTR}, {-1, EINTR}, {10, 0}}, 10, 0},
      {"the end before the size", 10, {{4, 0}, {0, 0}}, 4, 0},
      {"a failure after a part", 10, {{4, 0}, {-1, EIO}}, 4, EIO},
      {"nothing to move", 0, {}, 0, 0},
  };
  for (const TransferCase& c : cases) {
    std::size_t next = 0;
    std::vector<std::size_t> offsets;
    int failure = 0;
    std::size_t done = 0;
    try {
      done = transferAll(
          c.size,
          [&](std::size_t from) {
            offsets.push_back(from);
            // A step beyond the script makes at() throw std::out_of_range, which the int handler
            // below does not catch, so a surplus call fails the test.
            const Step step = c.steps.at(next++);
            errno = step.error;
            return step.moved;
          },
          [&](int error) {
            failure = error;
            throw error;
          });
    } catch (int) {
      // The throw leaves no return value, so the last offset asked for stands in: with 4 bytes
      // moved and then EIO, the offsets are 0 and 4, giving 4.
      done = offsets.empty() ? 0 : offsets.back();
    }
    EXPECT_EQ(done, c.expectedDone) << c.name;
    EXPECT_EQ(failure, c.expectedFailure) << c.name;
    EXPECT_EQ(next, c.steps.size()) << c.name << ": every step made, none more";
  }
}

TEST(Retry, AnErrorNumberGivenBackIsRetriedOnlyWhenInterrupted) {
  for (const int error : {0, ENOSPC, EINVAL}) {
    int calls = 0;
    const int result = retryInterruptedError([&] { return ++calls < 3 ? EINTR : error; });
    EXPECT_EQ(result, error);
    EXPECT_EQ(calls, 3) << "error " << error;
  }
}

}  // namespace
}  // namespace tavo
