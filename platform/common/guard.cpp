#include "common/guard.hpp"

#include "common/gil.hpp"
#include "common/log.hpp"

#include <pybind11/pybind11.h>

#include <cstdio>
#include <optional>

namespace plexora {

bool guarded(const char* where, const std::function<void()>& body, const std::string& loggerName) noexcept
{
    // Qt calls back without the GIL (the event loop runs without it); the body and the error
    // report below may touch Python. Re-entrant: a callback reached from Python keeps its GIL.
    std::optional<pybind11::gil_scoped_acquire> gil;
    if (pythonAvailable())
        gil.emplace();
    try {
        body();
        return true;
    } catch (pybind11::error_already_set& err) {
        try {
            // what() holds the Python error text; pybind11 releases the error under the GIL.
            log::error(std::string(where) + ": " + err.what(), loggerName);
        } catch (...) {
            std::fprintf(stderr, "%s: Python error\n", where);
        }
    } catch (const std::exception& err) {
        try {
            log::error(std::string(where) + ": " + err.what(), loggerName);
        } catch (...) {
            std::fprintf(stderr, "%s: %s\n", where, err.what());
        }
    } catch (...) {
        try {
            log::error(std::string(where) + ": unknown error", loggerName);
        } catch (...) {
            std::fprintf(stderr, "%s: unknown error\n", where);
        }
    }
    return false;
}

} // namespace plexora
