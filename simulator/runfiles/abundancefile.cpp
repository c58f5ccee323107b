#include "simulator/runfiles/abundancefile.h"

#include <span>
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

// The text up to the first row after `cycle`, whole lines only.
std::string rowsUpTo(const std::string& text, double cycle) {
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

AbundanceFile::AbundanceFile(const std::string& path, std::int64_t smallestCount)
    : file_(path, OpenMode::appendCreate), smallestCount_(smallestCount) {}

bool AbundanceFile::continueAfter(double cycle) {
  const std::string path = file_.name();
  std::string text;
  {
    const PosixFile reader(path, OpenMode::readOnly);
    std::vector<std::uint8_t> bytes(std::size_t(reader.length()));
    bytes.resize(reader.readAt(bytes, 0));
    text.assign(bytes.begin(), bytes.end());
  }
  if (text.compare(0, abundanceHeaderLine().size(), abundanceHeaderLine()) != 0) return false;
  const std::string kept = rowsUpTo(text, cycle);
  if (kept.size() != text.size()) {
    file_.close();
    writeWholeFile(path, bytesOf(kept), WritePolicy::strict);
    file_ = PosixFile(path, OpenMode::appendCreate);
  }
  rowedBefore_ = abundanceRowTaxa(kept);
  start();
  return true;
}

void AbundanceFile::start() {
  if (file_.length() == 0) rows_ = abundanceHeaderLine();
}

void AbundanceFile::add(const Lineage& lineage, double cycle) {
  // A taxon is known by its id: the ones born since have ids of their own.
  if (!rowedBefore_.empty()) {
    markAbundanceRows(lineage, rowedBefore_, marks_);
    rowedBefore_.clear();
  }
  appendAbundanceRows(rows_, lineage, cycle, smallestCount_, marks_);
  if (rows_.size() >= 1 << 16) flush();
}

void AbundanceFile::flush() {
  if (!file_.isOpen() || rows_.empty()) return;
  file_.append(bytesOf(rows_));
  rows_.clear();
}

void AbundanceFile::close() {
  if (!file_.isOpen()) return;
  flush();
  file_.close();
}

}  // namespace tavo
