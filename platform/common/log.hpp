#pragma once
// Logging into Python's `logging`, so the host and the tests see one log. An empty logger name is
// the root logger; a module with a logger of its own passes its module path. Without a running
// interpreter the message goes to stderr. Never throws.

#include <string>

namespace plexora::log {

void debug(const std::string& message, const std::string& loggerName = {});
void info(const std::string& message, const std::string& loggerName = {});
void warning(const std::string& message, const std::string& loggerName = {});
void error(const std::string& message, const std::string& loggerName = {});

/// Logs at error level with the traceback of the exception being handled (Python's
/// `logger.exception` when the current exception is a Python error).
void exception(const std::string& message, const std::string& loggerName = {});

} // namespace plexora::log
