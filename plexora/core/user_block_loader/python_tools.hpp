#pragma once
// Small Python-side tools both node sources share: the argument type check and the record of one
// callable (tracebacks, error
// texts and raising come from support/py_errors.hpp, log records from support/py_log.hpp, the
// GUI-thread test from support/gui_thread.hpp). Everything here needs the GIL.

#include "support/export.hpp"
#include "support/gui_thread.hpp"
#include "support/py_errors.hpp"

#include <pybind11/pybind11.h>

namespace plexora::userblocks {

/// Raises TypeError "<what> must be <expected>, not <type name>" unless `check` holds.
PLEXORA_API void requireType(bool check, const char* what, const char* expected, pybind11::handle value);

/// The record of one callable that a node source hands to the node class writer, with its keys in
/// this order: name, display_name, callable, signature (`inspect.signature`), class_name,
/// module_name, is_static and docstring (`inspect.getdoc`, "" when there is none). The source
/// adds its `source_path`.
PLEXORA_API pybind11::dict functionRecord(pybind11::handle name, pybind11::handle displayName, pybind11::handle callable,
                                          pybind11::handle className, pybind11::handle moduleName, bool isStatic);

} // namespace plexora::userblocks
