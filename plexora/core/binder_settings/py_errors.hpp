#pragma once
// Small helpers of the settings modules: argument checks and root-logger records whose arguments
// are formatted by the logging facility itself. Tracebacks come from support/py_errors.hpp.
// Need the GIL.

#include "support/py_convert.hpp"
#include "support/py_errors.hpp"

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

/// Raises TypeError naming `argName` unless `value` is text (or None when `noneAllowed`).
void requireText(pybind11::handle value, const char* argName, bool noneAllowed = false);

} // namespace plexora::binder
