#pragma once
// The lines of a statistics log, each without its CR LF; none when the log does not end with
// one (a record cut short).

#include <optional>
#include <string>
#include <vector>

namespace tavo::testing {

inline std::optional<std::vector<std::string>> logLines(const std::string& log) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = log.find("\r\n", start);
    if (end == std::string::npos) return std::nullopt;
    lines.push_back(log.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace tavo::testing
