#pragma once
// The cut that lets a resumed batch run continue its log where its checkpoint stood.

#include <cstdint>
#include <string>

#include "simulator/runfiles/logwriter.h"

namespace tavo {

// What cutting a log after a cycle number removed.
struct LogCut {
  std::uint64_t records = 0;  // whole records removed
  bool partial = false;       // an incomplete last record was removed too
};

// The file given is not a statistics log: it is left as it was.
struct NotALog {
  std::string file;
};

// Removes from the end of the log every whole record whose cycle number is above `cycle`, and
// an incomplete last record: what a run killed after its checkpoint had already logged. Only a
// plain file whose every line is one of the log's number lines is cut (NotALog otherwise);
// a pipe or a device is left alone.
LogCut cutLogAfter(const std::string& path, double cycle);

// The same for a CSV file of the log's records: the rows after the header whose cycle is above
// `cycle`, at the end, and an incomplete last row. A file that does not begin with the header
// or holds a row that is not whole numbers is NotALog.
LogCut cutCsvAfter(const std::string& path, double cycle);

}  // namespace tavo
