#pragma once
// What the binding files share: the topics that PYBIND11_MODULE in module.cpp binds one after
// the other, the `self` every method of tavo.World takes, and the read-only arrays they give.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "python/pythonworld.h"

namespace tavo::python {

namespace py = pybind11;

// How the engine's errors reach Python.
void bindErrors(py::module_& module);
// tavo.World itself: its constructor, load and save.
void bindWorld(py::module_& module);
// Running cycles: step and run.
void bindRuns(py::module_& module);
// What a world shows: its numbers, its maps as arrays, its census.
void bindState(py::module_& module);
// Changing a world between cycles: cells, terrain, clearing.
void bindChanges(py::module_& module);
// The lineages: tracking them and their tables and files.
void bindLineages(py::module_& module);
// The submodule tavo.analyze: the assays of `tavo analyze`.
void bindAnalyze(py::module_& module);

// The class bindWorld made, for the topics that add to it.
inline py::class_<PythonWorld> worldClass(py::module_& module) { return module.attr("World"); }

// An object that tavo.World.__new__ made without __init__: it holds no world.
struct NotConstructed {};

// The `self` of every method of tavo.World: the world its constructor made.
struct Self {
  PythonWorld* world = nullptr;
  PythonWorld& operator*() const { return *world; }
};

// Every call holds the world for its length.
template <typename Result>
auto held(Result (*method)(PythonWorld&)) {
  return [method](Self self) {
    const PythonWorld::Call call(*self);
    return method(*self);
  };
}

// A fresh array that nobody can write into.
template <typename T>
py::array_t<T> readOnly(py::array_t<T> array) {
  array.attr("setflags")(py::arg("write") = false);
  return array;
}

}  // namespace tavo::python

namespace pybind11::detail {

// pybind11 would hand a method of an object that __new__ made without __init__ memory that
// holds no world (allocated at the first call and never constructed): every method takes its
// `self` through here, which refuses such an object before anything reads it.
template <>
struct type_caster<tavo::python::Self> {
  PYBIND11_TYPE_CASTER(tavo::python::Self, const_name("tavo.World"));

  bool load(handle source, bool /*convert*/) {
    using tavo::python::PythonWorld;
    if (!isinstance<PythonWorld>(source)) return false;
    auto* object = reinterpret_cast<instance*>(source.ptr());
    const value_and_holder held =
        object->get_value_and_holder(get_type_info(typeid(PythonWorld)), false);
    if (!held || !held.holder_constructed()) throw tavo::python::NotConstructed{};
    value.world = held.value_ptr<PythonWorld>();
    return true;
  }
  // A world is never given back as a Self.
  static handle cast(const tavo::python::Self&, return_value_policy, handle) { return {}; }
};

}  // namespace pybind11::detail
