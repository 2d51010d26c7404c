#pragma once
// Small helpers of the settings modules for Python errors and root-logger records whose
// arguments are formatted by the logging facility itself. Need the GIL.

#include "support/py_convert.hpp"

#include <pybind11/pybind11.h>

#include <string>
#include <utility>

namespace plexora::binder {

/// Logs `format` with `args` through the root logger at `level` ("info", "warning", ...).
template <class... Args>
void logRoot(const char* level, const char* format, Args&&... args)
{
    pybind11::module_::import("logging").attr("getLogger")().attr(level)(format, std::forward<Args>(args)...);
}

/// The traceback of `err` as Python's traceback module formats it.
std::string tracebackText(const pybind11::error_already_set& err);

/// Writes the traceback of `err` to Python's standard error stream.
void printTraceback(const pybind11::error_already_set& err);

/// Raises TypeError naming `argName` unless `value` is text (or None when `noneAllowed`).
void requireText(pybind11::handle value, const char* argName, bool noneAllowed = false);

} // namespace plexora::binder
