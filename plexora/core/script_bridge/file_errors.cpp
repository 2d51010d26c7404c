/*
 * Runs a step and sends both Python errors and pybind11's own C++ exceptions through one helper
 * that puts the file's name in front of the message.
 */
#include "core/script_bridge/file_errors.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

[[noreturn]] void raiseNamingFile(py::error_already_set& error, const std::string& file)
{
    PyObject* kind = nullptr;
    for (PyObject* documented : {PyExc_ValueError, PyExc_TypeError, PyExc_KeyError}) {
        if (error.matches(documented))
            kind = documented;
    }
    const std::string message = py::str(error.value()).cast<std::string>();
    if (!kind || message.rfind(file, 0) == 0)
        throw error;
    // This only sets Python's error indicator; the throw below picks it up and carries it on as a
    // C++ exception.
    py::raise_from(error, kind, (file + ": " + message).c_str());
    throw py::error_already_set();
}

} // namespace

void namingFile(const std::string& file, const std::function<void()>& step)
{
    try {
        step();
    } catch (py::error_already_set& error) {
        raiseNamingFile(error, file);
    } catch (const py::builtin_exception& error) {
        // Turned into a Python error first, so the helper can match its kind.
        error.set_error();
        py::error_already_set raised;
        raiseNamingFile(raised, file);
    }
}

} // namespace plexora::script_bridge
