#pragma once
// Small Python-side tools both node sources share: the argument type check (tracebacks, error
// texts and raising come from support/py_errors.hpp, log records from support/py_log.hpp, the
// GUI-thread test from support/gui_thread.hpp). Everything here needs the GIL.

#include "support/export.hpp"
#include "support/gui_thread.hpp"
#include "support/py_errors.hpp"

#include <pybind11/pybind11.h>

namespace plexora::userblocks {

/// Raises TypeError "<what> must be <expected>, not <type name>" unless `check` holds.
PLEXORA_API void requireType(bool check, const char* what, const char* expected, pybind11::handle value);

} // namespace plexora::userblocks
