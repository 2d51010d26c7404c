#pragma once
// Logging into Python's `logging`, so the host and the tests see one log. An empty logger name is
// the root logger; a module with a logger of its own passes its module path. Without a running
// interpreter the message goes to stderr. Never throws.
//
// These calls log a finished text (the record's format is "%s"); common/py_log.hpp logs a format
// with Python objects as its arguments.

#include <string>

namespace plexora::log {

/// The levels of Python's logging, by their numbers there.
enum class Level { Debug = 10, Info = 20, Warning = 30, Error = 40, Critical = 50 };

/// Logs `message` at `level`, for callers that choose the level at run time.
void write(Level level, const std::string& message, const std::string& loggerName = {});

void debug(const std::string& message, const std::string& loggerName = {});
void info(const std::string& message, const std::string& loggerName = {});
void warning(const std::string& message, const std::string& loggerName = {});
void error(const std::string& message, const std::string& loggerName = {});

/// Logs at error level with the traceback of the exception being handled (Python's
/// `logger.exception` when the current exception is a Python error).
void exception(const std::string& message, const std::string& loggerName = {});

} // namespace plexora::log
