#pragma once
// The statistics of a run as Python gets them (a DataFrame when pandas is there, else a dict of
// numpy arrays) and as files (the statistics log and a CSV), written as `tavo batch` writes
// them.

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "shared/posixfile.h"
#include "shared/statisticsrecord.h"

namespace tavo::python {

namespace py = pybind11;

// The records under the CSV's column names: a pandas DataFrame, or a dict of int64 arrays.
py::object statisticsTable(const std::vector<StatisticsRecord>& records);
// One record as a dict of Python ints under the same names.
py::dict censusDict(const StatisticsRecord& record);
// A table of columns: a DataFrame when pandas can be imported, else the dict itself.
py::object frameOf(const py::dict& columns);

// The files of one run, checked before its first cycle: the log open for appending (refused,
// as FileExistsError, when it holds records and `append` is not given), the CSV writable.
class RunOutputs {
 public:
  RunOutputs(std::optional<std::string> log, std::optional<std::string> csv, bool append);
  // The log gets the records appended, the CSV is written whole.
  void write(const std::vector<StatisticsRecord>& records);

 private:
  PosixFile log_;
  std::optional<std::string> csv_;
};

}  // namespace tavo::python
