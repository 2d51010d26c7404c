#include "common/log.hpp"

#include "common/gil.hpp"

#include <cstdio>
#include <exception>

namespace py = pybind11;

namespace plexora::log {
namespace {

void emit(const char* level, const std::string& message, const std::string& loggerName)
{
    if (!pythonAvailable()) {
        std::fprintf(stderr, "%s:%s:%s\n", level, loggerName.empty() ? "root" : loggerName.c_str(),
                     message.c_str());
        return;
    }
    try {
        py::gil_scoped_acquire gil;
        // Keep a Python error that is being handled (e.g. a caught error_already_set) intact.
        py::error_scope keepError;
        py::object logging = py::module_::import("logging");
        py::object logger = loggerName.empty() ? logging.attr("getLogger")()
                                               : logging.attr("getLogger")(loggerName);
        // "%s" keeps a message with percent signs from being formatted again.
        logger.attr(level)("%s", message);
    } catch (...) {
        std::fprintf(stderr, "%s:%s\n", level, message.c_str());
    }
}

} // namespace

void debug(const std::string& message, const std::string& loggerName) { emit("debug", message, loggerName); }
void info(const std::string& message, const std::string& loggerName) { emit("info", message, loggerName); }
void warning(const std::string& message, const std::string& loggerName) { emit("warning", message, loggerName); }
void error(const std::string& message, const std::string& loggerName) { emit("error", message, loggerName); }

void exception(const std::string& message, const std::string& loggerName)
{
    std::string detail;
    try {
        if (auto current = std::current_exception())
            std::rethrow_exception(current);
    } catch (py::error_already_set& err) {
        detail = err.what();
    } catch (const std::exception& err) {
        detail = err.what();
    } catch (...) {
        detail = "unknown error";
    }
    emit("error", detail.empty() ? message : message + ": " + detail, loggerName);
}

} // namespace plexora::log
