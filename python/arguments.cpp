/*
 * Turns Python values into the engine's own types and refuses what does not fit before the engine
 * sees it. Whole numbers share one path: indexOf checks the kind and gives a Python int, then
 * wholeNumber or countOf narrows it to 64 bits and checks the range; genes and world sides go
 * through wholeNumber as well. A wrong kind leaves as TypeError, a value out of range as
 * BadArgument, and an exception from the value's own Python code goes on unchanged. All of it
 * calls the Python API, so the interpreter's lock must be held.
 */
#include "python/arguments.h"

#include <pybind11/numpy.h>

#include <limits>
#include <vector>

#include "python/pythonworld.h"

namespace tavo::python {

namespace {

std::string typeName(py::handle value) {
  return py::str(py::type::handle_of(value).attr("__name__"));
}

[[noreturn]] void wrongType(const char* name, const char* wanted, py::handle value) {
  throw py::type_error(std::string(name) + " must be " + wanted + ", not " + typeName(value));
}

[[noreturn]] void outOfRange(const char* name, long long low, long long high,
                             const std::string& shown) {
  throw BadArgument{std::string(name) + " must be from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not " + shown};
}

// A bool is an int to Python and would pass PyIndex_Check, so it is refused by itself: True is not
// taken as 1. A numpy integer passes through its __index__.
bool isWholeNumber(py::handle value) {
  return !PyBool_Check(value.ptr()) && !PyFloat_Check(value.ptr()) &&
         PyIndex_Check(value.ptr()) != 0;
}

// The whole number as a Python int, for comparisons beyond 64 bits. An __index__ may fail (an
// array of more than one number, say): its exception goes on.
py::int_ indexOf(py::handle value, const char* name, const char* wanted) {
  if (!isWholeNumber(value)) wrongType(name, wanted, value);
  PyObject* number = PyNumber_Index(value.ptr());
  if (number == nullptr) throw py::error_already_set();
  // PyNumber_Index returns a new reference; stealing hands it to the py::int_, while borrowing
  // would leak it.
  return py::reinterpret_steal<py::int_>(number);
}

}  // namespace

long long wholeNumber(py::handle value, const char* name, long long low, long long high) {
  const py::int_ number = indexOf(value, name, "a whole number");
  int overflow = 0;
  const long long result = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  // Beyond 64 bits the call returns -1 and sets only `overflow`. As -1 may lie within low to high,
  // the flag has to be looked at too: 2^70 gives result -1, overflow 1. The message prints the
  // Python int, so it shows all its digits.
  if (overflow != 0 || result < low || result > high) {
    outOfRange(name, low, high, py::str(py::handle(number)));
  }
  return result;
}

std::optional<std::uint64_t> seedOf(py::handle value) {
  if (value.is_none()) return std::nullopt;
  // Only None means no seed; 0 is a seed like any other number.
  return countOf(value, "seed");
}

std::uint64_t countOf(py::handle value, const char* name) {
  const py::int_ number = indexOf(value, name, "a whole number");
  const unsigned long long result = PyLong_AsUnsignedLongLong(number.ptr());
  // For a negative or too large number the call returns 2^64 - 1, which is also a valid count;
  // only the pending Python error tells them apart. It is cleared before py::str calls Python
  // again.
  if (PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    throw BadArgument{std::string(name) + " must be from 0 to " +
                      std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not " +
                      std::string(py::str(py::handle(number)))};
  }
  return result;
}

std::int64_t smallestCountOf(py::handle value, const char* name) {
  return static_cast<std::int64_t>(wholeNumber(value, name, 1, std::int64_t{1} << 30));
}

std::string pathOf(py::handle value, const char* name) {
  if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) &&
      !py::hasattr(value, "__fspath__")) {
    wrongType(name, "a path (str, bytes or os.PathLike)", value);
  }
  // fsencode takes all three kinds and gives bytes, so a file name that is no valid UTF-8 keeps
  // its exact bytes.
  const py::object path = py::module_::import("os").attr("fsencode")(value);
  std::string text = py::bytes(path);
  if (text.empty()) throw BadArgument{std::string(name) + " must not be empty"};
  if (text.find('\0') != std::string::npos) {
    throw BadArgument{std::string(name) + " must not hold a NUL character"};
  }
  return text;
}

GeneRecord genesOf(py::handle value) {
  // A str can be iterated too, but its items are characters, so it is refused as a kind. Bytes
  // pass, since their items are ints.
  if (py::isinstance<py::str>(value) || !py::isinstance<py::iterable>(value)) {
    wrongType("genes", "20 whole numbers from 0 to 255", value);
  }
  // One value beyond the genes is enough to refuse: an endless iterator is never exhausted.
  std::vector<py::object> values;
  for (const py::handle item : py::iter(value)) {
    // The iterator lets go of its item when it moves on, so each value needs a reference of its
    // own.
    values.push_back(py::reinterpret_borrow<py::object>(item));
    if (values.size() > std::size_t(geneCount)) break;
  }
  if (values.size() != std::size_t(geneCount)) {
    std::string held = std::to_string(values.size());
    // The loop stopped at one value too many, so the count is not the real one: a list of 25 is
    // asked for its length and reported as 25, a generator as "more".
    if (values.size() > std::size_t(geneCount))
      held = py::hasattr(value, "__len__") ? std::to_string(py::len(value)) : "more";
    throw BadArgument{"genes must hold " + std::to_string(geneCount) + " values, not " + held};
  }
  GeneRecord genes{};
  for (std::size_t k = 0; k < genes.size(); ++k) {
    const std::string name = "genes[" + std::to_string(k) + "]";
    genes[k] = static_cast<std::uint8_t>(wholeNumber(values[k], name.c_str(), 0, 255));
  }
  return genes;
}

namespace {

// Line breaks are dropped wherever they stand and only the total is compared: for 2 x 3,
// "012\n345" and "0123\n45" both give "012345".
std::string terrainOfText(const std::string& text, WorldSize size) {
  std::string map;
  for (const char c : text) {
    if (c == '\n' || c == '\r') continue;
    if (c < '0' || c > '9') {
      throw BadArgument{"terrain must hold only the digits 0 to 9 and line breaks"};
    }
    map += c;
  }
  if (map.size() != std::size_t(size.positions())) {
    throw BadArgument{"terrain must hold " + std::to_string(size.positions()) + " digits, not " +
                      std::to_string(map.size())};
  }
  return map;
}

std::string terrainOfArray(py::handle value, WorldSize size) {
  const std::string shape = sizeText(size);
  const py::array array = py::array::ensure(value);
  if (!array) wrongType("terrain", ("a str of digits or a " + shape + " array").c_str(), value);
  // The kind is checked before the conversion below, because forcecast would quietly cut 1.5 down
  // to 1. Arrays of bools are refused here as well.
  const char kind = array.dtype().kind();
  if (kind != 'i' && kind != 'u') {
    throw py::type_error("terrain must be an array of whole numbers, not of " +
                         std::string(py::str(array.dtype())));
  }
  if (array.ndim() != 2 || array.shape(0) != size.rows || array.shape(1) != size.columns) {
    throw BadArgument{"terrain must be " + shape + ", not " +
                      std::string(py::str(py::getattr(array, "shape")))};
  }
  // c_style gives the values row after row without gaps, copying where needed; a transposed or
  // sliced array would otherwise be read in the wrong order. An unsigned value above 2^63 - 1
  // turns negative and is still refused by the range check.
  const auto values = py::array_t<long long, py::array::c_style | py::array::forcecast>(array);
  const long long* data = values.data();
  std::string map(std::size_t(size.positions()), '0');
  for (std::size_t n = 0; n < map.size(); ++n) {
    if (data[n] < 0 || data[n] > 9) {
      throw BadArgument{"terrain values must be from 0 to 9, not " + std::to_string(data[n])};
    }
    map[n] = static_cast<char>('0' + data[n]);
  }
  return map;
}

}  // namespace

std::string terrainOf(py::handle value, WorldSize size) {
  if (py::isinstance<py::str>(value)) return terrainOfText(value.cast<std::string>(), size);
  return terrainOfArray(value, size);
}

WorldSize worldSizeOf(py::handle rows, py::handle columns) {
  // Braces evaluate from left to right, so when both sides are wrong the error names the rows.
  const WorldSize size{int(wholeNumber(rows, "rows", 1, largestSide)),
                       int(wholeNumber(columns, "columns", 1, largestSide))};
  if (!isWorldSize(size.rows, size.columns)) {
    throw BadArgument{"a world holds at most " + std::to_string(largestPositions) +
                      " positions, not " + std::to_string(std::int64_t{size.rows} * size.columns) +
                      " (" + sizeText(size) + ")"};
  }
  return size;
}

}  // namespace tavo::python
