/*
 * Runs a callback with two nested try blocks: the inner one deals with a Python error while the
 * GIL is still held, and the outer one logs other C++ exceptions after unwinding has released it.
 */
#include "core/callableblock/slot_guard.hpp"

#include "support/log.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace plexora::callable {

void runSlot(const char* where, const std::function<void()>& body) noexcept
{
    try {
        py::gil_scoped_acquire gil;
        try {
            body();
        } catch (py::error_already_set& error) {
            if (error.matches(PyExc_KeyboardInterrupt)) {
                PyErr_SetInterrupt();
                return;
            }
            plexora::log::error(std::string(where) + ": " + error.what());
        }
    } catch (const std::exception& error) {
        plexora::log::error(std::string(where) + ": " + error.what());
    } catch (...) {
        plexora::log::error(std::string(where) + ": unknown error");
    }
}

} // namespace plexora::callable
