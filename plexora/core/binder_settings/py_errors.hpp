#pragma once
// Small helpers of the settings modules: argument checks. Tracebacks come from
// support/py_errors.hpp, log records from support/py_log.hpp. Need the GIL.

#include "support/py_convert.hpp"
#include "support/py_errors.hpp"
#include "support/py_log.hpp"

#include <pybind11/pybind11.h>

namespace plexora::binder {

/// Raises TypeError naming `argName` unless `value` is text (or None when `noneAllowed`).
void requireText(pybind11::handle value, const char* argName, bool noneAllowed = false);

} // namespace plexora::binder
