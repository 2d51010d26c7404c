/*
 * Turns C++ log calls into calls on Python's logging objects. The plain-text functions go through
 * write and the ones with Python arguments call emitRecord directly, so emitRecord alone decides
 * between Python and stderr. It checks for an interpreter before touching Python and catches
 * whatever the logging call throws, so a failed record is printed instead of being passed on as an
 * error.
 */
#include "common/log.hpp"

#include "common/gil.hpp"
#include "common/py_log.hpp"

#include <cstdio>
#include <exception>

namespace py = pybind11;

namespace plexora::log {
namespace {

// Gives the name of the logger method to call, which also serves as the level label on stderr. A
// value outside the enum falls back to "error".
const char* levelMethod(Level level)
{
    switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
    case Level::Critical: return "critical";
    }
    return "error";
}

void logToStderr(Level level, const std::string& loggerName, const std::string& text, const char* why = nullptr)
{
    // With a reason the line reads like "error:root:disk full [no handler]"; without one the
    // bracketed part prints as empty strings.
    std::fprintf(stderr, "%s:%s:%s%s%s%s\n", levelMethod(level), loggerName.empty() ? "root" : loggerName.c_str(),
                 text.c_str(), why ? " [" : "", why ? why : "", why ? "]" : "");
}

/// Calls `logger.<level>(format, *args)` (with `exc_info` when `failure` is given); a plain `text`
/// goes as the one argument of "%s". What would be logged goes to stderr when there is no
/// interpreter or logging fails.
void emitRecord(Level level, const std::string& format, std::initializer_list<py::handle> args,
                const std::string& loggerName, const py::error_already_set* failure, const std::string* text = nullptr)
{
    // On stderr a plain message is shown itself rather than its "%s" format; for a record with
    // Python arguments only the unformatted format string is shown.
    const std::string& shown = text ? *text : format;
    if (!pythonAvailable()) {
        logToStderr(level, loggerName, shown);
        return;
    }
    try {
        // Must come before keepError: locals are destroyed in reverse order, so the saved Python
        // error is restored while the GIL is still held.
        py::gil_scoped_acquire gil;
        // Keep a Python error that is being handled (e.g. a caught error_already_set) intact.
        py::error_scope keepError;
        // One slot for the format, one more for a plain text, then the arguments: write needs 2,
        // and withArgs with two arguments needs 3.
        py::tuple callArgs(args.size() + (text ? 2 : 1));
        callArgs[0] = py::str(format);
        std::size_t at = 1;
        if (text)
            callArgs[at++] = py::str(*text);
        for (py::handle arg : args)
            callArgs[at++] = arg ? py::reinterpret_borrow<py::object>(arg) : py::none();
        const py::object method = pythonLogger(loggerName).attr(levelMethod(level));
        if (failure) {
            // A failure without a traceback holds a null handle here; None takes its place in the
            // (type, value, traceback) triple that exc_info accepts.
            const py::object trace = failure->trace() ? failure->trace() : py::none();
            method(*callArgs, py::arg("exc_info") = py::make_tuple(failure->type(), failure->value(), trace));
        } else {
            method(*callArgs);
        }
    } catch (const std::exception& err) {
        logToStderr(level, loggerName, shown, err.what());
    } catch (...) {
        logToStderr(level, loggerName, shown, "unknown error");
    }
}

} // namespace

py::object pythonLogger(const std::string& name)
{
    const py::object getLogger = py::module_::import("logging").attr("getLogger");
    return name.empty() ? getLogger() : getLogger(name);
}

void withArgs(Level level, const std::string& format, std::initializer_list<py::handle> args,
              const std::string& loggerName)
{
    emitRecord(level, format, args, loggerName, nullptr);
}

void withTraceback(Level level, const py::error_already_set& failure, const std::string& format,
                   std::initializer_list<py::handle> args, const std::string& loggerName)
{
    emitRecord(level, format, args, loggerName, &failure);
}

void write(Level level, const std::string& message, const std::string& loggerName)
{
    // "%s" keeps a message with percent signs from being formatted again.
    emitRecord(level, "%s", {}, loggerName, nullptr, &message);
}

void debug(const std::string& message, const std::string& loggerName) { write(Level::Debug, message, loggerName); }
void info(const std::string& message, const std::string& loggerName) { write(Level::Info, message, loggerName); }
void warning(const std::string& message, const std::string& loggerName) { write(Level::Warning, message, loggerName); }
void error(const std::string& message, const std::string& loggerName) { write(Level::Error, message, loggerName); }

void exception(const std::string& message, const std::string& loggerName)
{
    std::string detail;
    try {
        // Rethrowing is the way to get at the type and text of the exception being handled. Called
        // outside a catch block there is none, so detail stays empty and the message is logged
        // alone; otherwise "load failed" and "bad size" become "load failed: bad size".
        if (auto current = std::current_exception())
            std::rethrow_exception(current);
    } catch (py::error_already_set& err) {
        detail = err.what();
    } catch (const std::exception& err) {
        detail = err.what();
    } catch (...) {
        detail = "unknown error";
    }
    write(Level::Error, detail.empty() ? message : message + ": " + detail, loggerName);
}

} // namespace plexora::log
