#pragma once
// The code of the Failure that an action throws, 0 when it throws none: what a table of cases
// compares.

#include <functional>

#include "shared/failures.h"

namespace tavo::testing {

inline int failureCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.code();
  }
  return 0;
}

}  // namespace tavo::testing
