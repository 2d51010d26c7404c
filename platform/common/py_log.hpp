#pragma once
// Log records whose arguments are Python objects, for callers that already hold some. `logging`
// does the %-formatting itself, so the record keeps the format as its `msg` and the objects as
// its `args`, as a record logged from Python does; a format without arguments is logged as it
// stands (no %-formatting). Same loggers and stderr fallback as common/log.hpp; never throws.
// The caller holds the GIL (it holds Python objects).

#include "common/log.hpp"

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <string>

namespace plexora::log {

/// `logging.getLogger(loggerName).<level>(format, *args)`.
void withArgs(Level level, const std::string& format, std::initializer_list<pybind11::handle> args = {},
              const std::string& loggerName = {});

/// The same record with the traceback of `failure` attached (`exc_info=`).
void withTraceback(Level level, const pybind11::error_already_set& failure, const std::string& format,
                   std::initializer_list<pybind11::handle> args = {}, const std::string& loggerName = {});

/// `logging.getLogger(name)`, the root logger for an empty name; raises what Python raises.
pybind11::object pythonLogger(const std::string& name = {});

} // namespace plexora::log
