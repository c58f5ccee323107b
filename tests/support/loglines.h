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

// A log of `records` records numbered from 2, each line of record k holding k mod 1841: some
// hundred bytes a record, for logs large enough that reading them takes a while.
inline std::string longLog(int records) {
  std::string log;
  for (int record = 0; record < records; ++record) {
    log += " " + std::to_string(record + 2) + " \r\n";
    for (int line = 1; line < 12; ++line) log += " " + std::to_string(record % 1841) + " \r\n";
  }
  return log;
}

}  // namespace tavo::testing
