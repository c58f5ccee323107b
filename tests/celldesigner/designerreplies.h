#pragma once
// What the designer's tests type: the replies 1 to 20, one line each, for the twenty genes.

#include <string>

namespace tavo::testing {

inline std::string repliesOneToTwenty() {
  std::string replies;
  for (int gene = 1; gene <= 20; ++gene) replies += std::to_string(gene) + "\n";
  return replies;
}

}  // namespace tavo::testing
