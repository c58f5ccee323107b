/*
 * Gathers rows as text in memory and appends them to the file in one piece, at 65536 bytes, on a
 * flush or at close. A run that goes on calls continueAfter before its first add.
 */
#include "simulator/runfiles/abundancefile.h"

#include <optional>

#include "shared/bytes.h"
#include "simulator/runfiles/cyclerows.h"

namespace tavo {

AbundanceFile::AbundanceFile(const std::string& path, std::int64_t smallestCount)
    : file_(path, OpenMode::appendCreate), smallestCount_(smallestCount) {}

bool AbundanceFile::continueAfter(double cycle) {
  const std::optional<std::string> kept = cutRowsAfter(file_, abundanceHeaderLine(), cycle);
  if (!kept) return false;
  rowedBefore_ = abundanceRowTaxa(*kept);
  start();
  return true;
}

void AbundanceFile::start() {
  // This replaces whatever the buffer holds, so it has to come before any add.
  if (file_.length() == 0) rows_ = abundanceHeaderLine();
}

void AbundanceFile::add(const Lineage& lineage, double cycle) {
  // A taxon is known by its id: the ones born since have ids of their own.
  if (!rowedBefore_.empty()) {
    // The kept ids wait for the first add, which brings the lineage needed to mark them, and are
    // marked before new rows use the marks.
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
