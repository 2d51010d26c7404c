#pragma once
// Python errors as C++ code meets them: their traceback text, their message, and raising one
// with a message of our own (or the one for an argument only C++ may give).

#include <pybind11/pybind11.h>

#include <exception>
#include <string>

namespace plexora {

/// `"".join(traceback.format_exception(error))`. Needs the GIL.
std::string formatTraceback(const pybind11::error_already_set& error);
/// The same as Python text, for texts that go back to Python unchanged (a text with a lone
/// surrogate has no UTF-8 form). Needs the GIL.
pybind11::str formatTracebackText(const pybind11::error_already_set& error);

/// A caught exception to standard error: `traceback.print_exception(error)` (to Python's standard
/// error) for a Python error while an interpreter runs, `what()` otherwise and when even that
/// fails. Takes the GIL itself; never throws.
void printTraceback(const std::exception& error) noexcept;

/// Text of a caught exception: `str(error)` for Python errors (the GIL is taken when an
/// interpreter runs), `what()` otherwise. Never throws.
std::string errorText(const std::exception& error) noexcept;

/// Raises a Python error of `type` (e.g. PyExc_TypeError) with `message`, as a C++ throw of
/// pybind11::error_already_set. Needs the GIL.
[[noreturn]] void raise(PyObject* type, const std::string& message);

/// For a Python face whose argument stands for an object only C++ reaches (a node view, a graph
/// node): raises TypeError "<what> are reached from C++; only None is accepted here" unless
/// `value` is None.
void requireNone(const pybind11::handle& value, const char* what);

} // namespace plexora
