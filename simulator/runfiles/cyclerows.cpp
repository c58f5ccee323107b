#include "simulator/runfiles/cyclerows.h"

#include <cstdint>
#include <vector>

#include "shared/bytes.h"
#include "shared/wholefile.h"

namespace tavo {

namespace {

// The cycle number a row begins with, or a negative number for the header or a line that
// holds none.
double rowCycle(std::string_view line) {
  double cycle = 0;
  bool digits = false;
  for (const char c : line) {
    if (c == ',') break;
    if (c < '0' || c > '9') return -1;
    cycle = cycle * 10 + (c - '0');
    digits = true;
  }
  return digits ? cycle : -1;
}

std::string textOf(const std::string& path) {
  const PosixFile reader(path, OpenMode::readOnly);
  std::vector<std::uint8_t> bytes(std::size_t(reader.length()));
  bytes.resize(reader.readAt(bytes, 0));
  return {bytes.begin(), bytes.end()};
}

// The text up to the first row after `cycle`, whole lines only.
std::string rowsUpToCycle(const std::string& text, double cycle) {
  std::size_t kept = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    if (rowCycle(std::string_view(text).substr(start, end - start)) > cycle) break;
    kept = end + 1;
    start = end + 1;
  }
  return text.substr(0, kept);
}

}  // namespace

std::optional<std::string> cutRowsAfter(PosixFile& file, std::string_view header, double cycle) {
  const std::string path = file.name();
  const std::string text = textOf(path);
  if (text.compare(0, header.size(), header) != 0) return std::nullopt;
  std::string kept = rowsUpToCycle(text, cycle);
  if (kept.size() != text.size()) {
    file.close();
    writeWholeFile(path, bytesOf(kept), WritePolicy::strict);
    file = PosixFile(path, OpenMode::appendCreate);
  }
  return kept;
}

}  // namespace tavo
