#pragma once
// Small Python-side tools both node sources share: the "which thread am I on" test that decides
// between node classes and factories, the loggers and the error form `exc_info=` takes (tracebacks,
// error texts and raising come from support/py_errors.hpp). Everything here needs the GIL.

#include "support/export.hpp"
#include "support/py_errors.hpp"

#include <pybind11/pybind11.h>

namespace plexora::userblocks {

/// True on the GUI thread: the application's thread when a QCoreApplication exists, else the
/// interpreter's main thread. Node classes are only ever made there.
PLEXORA_API bool onGuiThread();

/// The logger of `name` in Python's logging; the root logger for an empty name.
PLEXORA_API pybind11::object logger(const char* name = "");

/// `(type, value, traceback)` of a caught error, as `exc_info=` expects it.
PLEXORA_API pybind11::tuple excInfo(const pybind11::error_already_set& err);

/// Raises TypeError "<what> must be <expected>, not <type name>" unless `check` holds.
PLEXORA_API void requireType(bool check, const char* what, const char* expected, pybind11::handle value);

} // namespace plexora::userblocks
