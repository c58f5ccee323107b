#pragma once
// A file a program will not use as asked, told in one line ("tavo batch: FILE: TEXT") with the
// exit status it ends with: a file another run holds is the most common.

#include <string>

namespace tavo {

struct Refusal {
  std::string file;
  std::string text;
  int status = 1;
};

// What a file is refused with while another run holds its lock.
inline const std::string inUseText = "in use by another run";

}  // namespace tavo
