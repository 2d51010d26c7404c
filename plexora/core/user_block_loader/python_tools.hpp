#pragma once
// Small Python-side tools both node sources share: the loggers, the error form `exc_info=` takes and
// the argument type check (tracebacks, error texts and raising come from support/py_errors.hpp,
// the GUI-thread test from support/gui_thread.hpp). Everything here needs the GIL.

#include "support/export.hpp"
#include "support/gui_thread.hpp"
#include "support/py_errors.hpp"

#include <pybind11/pybind11.h>

namespace plexora::userblocks {

/// The logger of `name` in Python's logging; the root logger for an empty name.
PLEXORA_API pybind11::object logger(const char* name = "");

/// `(type, value, traceback)` of a caught error, as `exc_info=` expects it.
PLEXORA_API pybind11::tuple excInfo(const pybind11::error_already_set& err);

/// Raises TypeError "<what> must be <expected>, not <type name>" unless `check` holds.
PLEXORA_API void requireType(bool check, const char* what, const char* expected, pybind11::handle value);

} // namespace plexora::userblocks
