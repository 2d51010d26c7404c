#pragma once
// Small Python facilities the function node needs beyond support/py_convert.hpp: whether the root
// logger takes a level, and signatures. Log calls come from support/py_log.hpp, tracebacks and
// error texts from support/py_errors.hpp, type names from support/py_convert.hpp. All of them need
// the GIL.

#include "support/export.hpp"
#include "support/py_convert.hpp"
#include "support/py_errors.hpp"
#include "support/py_log.hpp"

#include <pybind11/pybind11.h>

#include <string>

namespace plexora::callable {

/// `logging.getLogger().isEnabledFor(level)`: whether a message of that level would be handled,
/// so that none is built for a level that is off. True when asking fails.
bool logEnabled(log::Level level);

/// `inspect.signature(fn)`; raises the interpreter's error when the signature cannot be read.
PLEXORA_API pybind11::object signatureOf(pybind11::handle fn);

/// `inspect.Parameter.empty`.
PLEXORA_API pybind11::object emptyMarker();

/// Parameter kinds of `inspect.Parameter`.
enum class ParamKind { PositionalOnly, PositionalOrKeyword, VarPositional, KeywordOnly, VarKeyword };
PLEXORA_API ParamKind paramKind(pybind11::handle parameter);

/// True for an error of the interpreter's `Exception` family (not an interrupt or exit request).
bool isOrdinaryError(const pybind11::error_already_set& error);

} // namespace plexora::callable
