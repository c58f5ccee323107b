// How the engine's errors reach Python: a file that cannot be read or written as OSError, a
// file's bad content and a bad argument as ValueError, the rest as RuntimeError.

#include <cstring>
#include <exception>
#include <string>

#include "python/bindings.h"
#include "python/fileerrors.h"
#include "shared/failures.h"

namespace tavo::python {

namespace {

// A file's name as Python spells it: any bytes, also those that are no UTF-8.
py::object nameOf(const std::string& path) {
  return py::module_::import("os").attr("fsdecode")(py::bytes(path));
}

void raiseFileError(const FileError& error) {
  const std::string text = error.text.empty() ? std::strerror(error.errorNumber) : error.text;
  const py::tuple arguments = py::make_tuple(error.errorNumber, text, nameOf(error.path));
  PyErr_SetObject(PyExc_OSError, arguments.ptr());
}

void raiseContentError(const FileContentError& error) {
  const py::str text = py::str("{}: {}").format(nameOf(error.path), error.text);
  PyErr_SetObject(PyExc_ValueError, text.ptr());
}

// pybind11 hands its translators the exception by value.
void translateErrors(std::exception_ptr thrown) {  // NOLINT(performance-unnecessary-value-param)
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const FileError& error) {
    raiseFileError(error);
  } catch (const FileContentError& error) {
    raiseContentError(error);
  } catch (const BadArgument& error) {
    PyErr_SetString(PyExc_ValueError, error.text.c_str());
  } catch (const LineagesNotTracked&) {
    PyErr_SetString(PyExc_RuntimeError,
                    "this world keeps no lineages: call track_lineages() first");
  } catch (const NotConstructed&) {
    PyErr_SetString(PyExc_TypeError,
                    "this tavo.World was not made by its constructor: make one with "
                    "tavo.World(...) or tavo.World.load(...)");
  } catch (const WorldBusy&) {
    PyErr_SetString(PyExc_RuntimeError,
                    "this world is busy with another call (one call at a time on one world)");
  } catch (const Failure& failure) {
    if (failure.code() == failure::outOfMemory) {
      PyErr_NoMemory();
    } else {
      PyErr_SetString(PyExc_RuntimeError, failureLine(failure.code()).c_str());
    }
  }
}

}  // namespace

void bindErrors(py::module_& /*module*/) { py::register_exception_translator(translateErrors); }

}  // namespace tavo::python
