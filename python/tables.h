#pragma once
// Tables as Python gets them: a DataFrame when pandas is there, else a dict of numpy arrays
// under the column names.

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "shared/statisticsrecord.h"

namespace tavo::python {

namespace py = pybind11;

// The records under the CSV's column names: a pandas DataFrame, or a dict of int64 arrays.
py::object statisticsTable(const std::vector<StatisticsRecord>& records);
// One record as a dict of Python ints under the same names.
py::dict censusDict(const StatisticsRecord& record);
// A table of columns: a DataFrame when pandas can be imported, else the dict itself.
py::object frameOf(const py::dict& columns);

// A CSV text with a header line as a table of its columns: whole numbers as int64 (uint64 past
// its range), other numbers as float64 (an empty field is NaN, "inf" infinity), and
// `textColumns` as str.
py::object csvTable(const std::string& text, std::initializer_list<std::string_view> textColumns);

}  // namespace tavo::python
