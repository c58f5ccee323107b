#include "python/tables.h"

#include <pybind11/numpy.h>

#include <cerrno>

#include "python/fileerrors.h"
#include "shared/wholefile.h"

namespace tavo::python {

namespace {

std::array<long long, linesPerRecord> wholeValues(const StatisticsRecord& record) {
  const std::array<double, linesPerRecord> values = recordValues(record);
  std::array<long long, linesPerRecord> whole{};
  for (std::size_t k = 0; k < values.size(); ++k) whole[k] = static_cast<long long>(values[k]);
  return whole;
}

py::str columnName(std::size_t k) {
  return py::str(csvFieldNames[k].data(), csvFieldNames[k].size());
}

}  // namespace

py::object frameOf(const py::dict& columns) {
  py::object pandas;
  try {
    pandas = py::module_::import("pandas");
  } catch (const py::error_already_set& error) {
    if (!error.matches(PyExc_ImportError)) throw;
    return columns;
  }
  return pandas.attr("DataFrame")(columns);
}

py::object statisticsTable(const std::vector<StatisticsRecord>& records) {
  std::vector<py::array_t<long long>> columns;
  for (std::size_t k = 0; k < csvFieldNames.size(); ++k) {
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

RunOutputs::RunOutputs(std::optional<std::string> log, std::optional<std::string> csv, bool append)
    : csv_(std::move(csv)) {
  if (log) {
    log_ = onFile(*log, [&] { return PosixFile(*log, OpenMode::appendCreate); });
    if (!append && onFile(*log, [&] { return log_.length(); }) > 0) {
      throw FileError{EEXIST, *log, "the log is not empty; give append=True to add to it"};
    }
  }
  if (csv_) onFile(*csv_, [&] { requireWritable(*csv_); });
}

void RunOutputs::write(const std::vector<StatisticsRecord>& records) {
  if (log_.isOpen()) {
    std::string text;
    for (const StatisticsRecord& record : records) appendStatisticsRecord(text, record);
    onFile(log_.name(), [&] {
      log_.append({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
      log_.close();
    });
  }
  if (csv_) {
    std::string text = csvHeaderLine();
    for (const StatisticsRecord& record : records) appendCsvLine(text, record);
    onFile(*csv_, [&] {
      writeWholeFile(*csv_, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                     WritePolicy::strict);
    });
  }
}

}  // namespace tavo::python
