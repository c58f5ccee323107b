/*
 * Copies the name piece by piece, putting the cycle number where each placeholder stood.
 */
#include "simulator/runfiles/cyclename.h"

namespace tavo {

std::string nameForCycle(std::string_view name, std::uint64_t cycle) {
  static constexpr std::string_view placeholder = "{cycle}";
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = name.find(placeholder); at != std::string_view::npos;
       at = name.find(placeholder, from)) {
    result += name.substr(from, at - from);
    result += std::to_string(cycle);
    from = at + placeholder.size();
  }
  // The tail after the last placeholder, or the whole name when there was none.
  result += name.substr(from);
  return result;
}

}  // namespace tavo
