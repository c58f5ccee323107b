#pragma once
// Python's arguments as the engine takes them, each checked with an error that names it:
// TypeError for a value of the wrong kind, ValueError (BadArgument) for one out of range.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>

#include "shared/basictypes.h"
#include "shared/worldsize.h"

namespace tavo::python {

namespace py = pybind11;

// A whole number (a Python int or anything with __index__, never a float or a bool) from
// `low` to `high`.
long long wholeNumber(py::handle value, const char* name, long long low, long long high);
// The same from 0 to 2^64 - 1; None gives nothing.
std::optional<std::uint64_t> seedOf(py::handle value);
std::uint64_t countOf(py::handle value, const char* name);
// A smallest number of cells a taxon keeps a row of its own with: 1 to 2^30.
std::int64_t smallestCountOf(py::handle value, const char* name);
// A path as str, bytes or os.PathLike, never empty.
std::string pathOf(py::handle value, const char* name);
// 20 whole numbers from 0 to 255: bytes, a sequence or a numpy array.
GeneRecord genesOf(py::handle value);
// A world's size: rows and columns each 1 to largestSide, at most largestPositions in all.
WorldSize worldSizeOf(py::handle rows, py::handle columns);
// The terrain digits of a world of `size`: a str ("0" to "9", line breaks between rows
// allowed) or a rows x columns array of whole numbers 0 to 9.
std::string terrainOf(py::handle value, WorldSize size);

}  // namespace tavo::python
