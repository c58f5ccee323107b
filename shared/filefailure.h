#pragma once
// A failure of a file that a command-line program names in its one-line report
// ("PROGRAM: FILE: failure CODE: TEXT").

#include <string>

#include "shared/failures.h"

namespace tavo {

struct FileFailure {
  int code = 0;
  std::string file;
};

// Runs `work`, whose failures are failures of `file`.
template <typename Work>
auto withFile(const std::string& file, Work work) {
  try {
    return work();
  } catch (const Failure& failure) {
    throw FileFailure{failure.code(), file};
  }
}

}  // namespace tavo
