/*
 * Turns statistics records and CSV text into columns for Python. Both kinds of table are gathered
 * as a dict from column name to array and end in frameOf, which makes a DataFrame of it if pandas
 * can be imported. Records have a fixed set of whole-number columns, while CSV text takes its
 * names from the header line and has the type of each column worked out from its fields. No state
 * is kept between calls.
 */
#include "python/tables.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tavo::python {

namespace {

// The cast drops any fraction, so this suits only records whose values are whole numbers.
std::array<long long, linesPerRecord> wholeValues(const StatisticsRecord& record) {
  const std::array<double, linesPerRecord> values = recordValues(record);
  std::array<long long, linesPerRecord> whole{};
  for (std::size_t k = 0; k < values.size(); ++k) whole[k] = static_cast<long long>(values[k]);
  return whole;
}

// Passes the length along, so the name need not end in a null character.
py::str columnName(std::size_t k) {
  return py::str(csvFieldNames[k].data(), csvFieldNames[k].size());
}

}  // namespace

py::object frameOf(const py::dict& columns) {
  py::object pandas;
  try {
    pandas = py::module_::import("pandas");
  } catch (const py::error_already_set& error) {
    // Only a failed import means there is no pandas. Any other error raised while it loads goes on
    // to the caller.
    if (!error.matches(PyExc_ImportError)) throw;
    return columns;
  }
  return pandas.attr("DataFrame")(columns);
}

py::object statisticsTable(const std::vector<StatisticsRecord>& records) {
  std::vector<py::array_t<long long>> columns;
  for (std::size_t k = 0; k < csvFieldNames.size(); ++k) {
    // Sized up front: no records still give every column, each of length 0.
    columns.emplace_back(static_cast<py::ssize_t>(records.size()));
  }
  for (std::size_t row = 0; row < records.size(); ++row) {
    const std::array<long long, linesPerRecord> values = wholeValues(records[row]);
    for (std::size_t k = 0; k < values.size(); ++k) columns[k].mutable_at(row) = values[k];
  }
  py::dict table;
  for (std::size_t k = 0; k < columns.size(); ++k) table[columnName(k)] = columns[k];
  return frameOf(table);
}

py::dict censusDict(const StatisticsRecord& record) {
  const std::array<long long, linesPerRecord> values = wholeValues(record);
  py::dict census;
  for (std::size_t k = 0; k < values.size(); ++k) census[columnName(k)] = values[k];
  return census;
}

namespace {

// Splits at every comma and knows no quoting. "a,,b" gives three fields, the middle one empty, and
// an empty line gives one empty field.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// An empty field, a lone "-" and a leading "+" are not integers; "-5" is.
bool isInteger(const std::string& field) {
  std::size_t start = field.size() > 1 && field[0] == '-' ? 1 : 0;
  if (start == field.size()) return false;
  for (; start < field.size(); ++start) {
    if (field[start] < '0' || field[start] > '9') return false;
  }
  return true;
}

// One type serves the whole column: a single empty or fractional field makes it float64, so "3",
// "", "5" become 3.0, NaN, 5.0.
py::object columnOf(const std::vector<std::string>& values, bool text) {
  if (text) {
    py::list strings;
    for (const std::string& value : values) strings.append(py::str(value));
    return py::module_::import("numpy").attr("array")(strings, py::arg("dtype") = "object");
  }
  bool whole = true;
  bool negative = false;
  for (const std::string& value : values) {
    whole = whole && isInteger(value);
    negative = negative || (!value.empty() && value[0] == '-');
  }
  if (whole) {
    try {
      py::array_t<long long> column(static_cast<py::ssize_t>(values.size()));
      for (std::size_t k = 0; k < values.size(); ++k) column.mutable_at(k) = std::stoll(values[k]);
      return column;
    } catch (const std::out_of_range&) {
      // Beyond int64 (a seed of 64 bits): uint64 when none is negative, as pandas reads it.
    }
    // 18446744073709551615 fits here. With a negative value in the column neither integer type
    // holds all, and it falls through to float64.
    if (!negative) {
      py::array_t<unsigned long long> column(static_cast<py::ssize_t>(values.size()));
      for (std::size_t k = 0; k < values.size(); ++k) column.mutable_at(k) = std::stoull(values[k]);
      return column;
    }
  }
  py::array_t<double> column(static_cast<py::ssize_t>(values.size()));
  for (std::size_t k = 0; k < values.size(); ++k) {
    column.mutable_at(k) = values[k].empty() ? std::nan("") : std::stod(values[k]);
  }
  return column;
}

}  // namespace

py::object csvTable(const std::string& text, std::initializer_list<std::string_view> textColumns) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    // Without a final newline end is npos, and substr then takes the rest of the text.
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  const std::vector<std::string> names = fieldsOf(lines.at(0));
  std::vector<std::vector<std::string>> values(names.size());
  for (std::size_t row = 1; row < lines.size(); ++row) {
    std::vector<std::string> fields = fieldsOf(lines[row]);
    // at throws when a row has fewer fields than the header; extra fields are dropped.
    for (std::size_t k = 0; k < names.size(); ++k) values[k].push_back(std::move(fields.at(k)));
  }
  py::dict table;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const bool isText =
        std::find(textColumns.begin(), textColumns.end(), names[k]) != textColumns.end();
    table[py::str(names[k])] = columnOf(values[k], isText);
  }
  return frameOf(table);
}

}  // namespace tavo::python
