#include "python/runoutputs.h"

#include <cerrno>
#include <filesystem>
#include <span>
#include <utility>

#include "python/fileerrors.h"
#include "python/wholeoutput.h"
#include "shared/appendlock.h"
#include "shared/bytes.h"
#include "shared/wholefile.h"
#include "simulator/core/abundance.h"
#include "simulator/core/lineagetext.h"

namespace tavo::python {

namespace {

// The lock of a file runs append to, held until the file is closed: a tavo batch run or another
// script on the same file is refused, as they refuse this one.
void lockAgainstOtherRuns(const PosixFile& file, const std::string& path) {
  if (onFile(path, [&] { return lockForAppending(file); }) == AppendLock::inUse)
    throw FileError{EBUSY, path, "in use by another run"};
}

PosixFile openAppended(const std::string& path, bool append) {
  PosixFile file = onFile(path, [&] { return PosixFile(path, OpenMode::appendCreate); });
  lockAgainstOtherRuns(file, path);
  if (!mayAppendTo(onFile(path, [&] { return file.length(); }), append))
    throw FileError{EEXIST, path, notEmptyText("file", "give append=True")};
  return file;
}

// tavo batch appends to its CSV under the file's own lock, as to a log: the file it holds is in
// use for a CSV written whole too, which would take its place.
PosixFile heldAgainstAppending(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) return {};
  PosixFile file = onFile(path, [&] { return PosixFile(path, OpenMode::readOnly); });
  lockAgainstOtherRuns(file, path);
  return file;
}

void appendAndClose(PosixFile& file, const std::string& text) {
  onFile(file.name(), [&] {
    file.append(bytesOf(text));
    file.close();
  });
}

}  // namespace

RunOutputs::RunOutputs(const RunFiles& files) : csv_(files.csv) {
  if (files.log) {
    PosixFile file = openAppended(*files.log, files.append);
    log_ = onFile(*files.log, [&] { return LogWriter(std::move(file)); });
  }
  if (files.diversity) {
    diversity_ = openAppended(*files.diversity, files.append);
    diversityHeader_ = diversity_.length() == 0;
  }
  if (files.abundance) {
    abundance_ = openAppended(*files.abundance, files.append);
    abundanceHeader_ = abundance_.length() == 0;
  }
  if (csv_) {
    onFile(*csv_, [&] { requireWritable(*csv_); });
    csvLock_ = lockForReplacing(*csv_);
    csvHeld_ = heldAgainstAppending(*csv_);
  }
}

void RunOutputs::write(const Samples& samples) {
  if (log_.isOpen()) {
    onFile(log_.name(), [&] {
      for (const StatisticsRecord& record : samples.records) log_.add(record);
      log_.close();
    });
  }
  if (diversity_.isOpen()) {
    appendAndClose(diversity_, (diversityHeader_ ? diversityHeaderLine() : std::string()) +
                                   samples.diversityRows);
  }
  if (abundance_.isOpen()) {
    appendAndClose(abundance_, (abundanceHeader_ ? abundanceHeaderLine() : std::string()) +
                                   samples.abundanceRows);
  }
  if (csv_) {
    std::string text = csvHeaderLine();
    for (const StatisticsRecord& record : samples.records) appendCsvLine(text, record);
    onFile(*csv_, [&] { writeWholeFile(*csv_, bytesOf(text), WritePolicy::strict); });
  }
}

}  // namespace tavo::python
