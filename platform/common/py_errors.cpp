/*
 * Converts between Python errors and C++ exceptions in both directions. The reporting functions
 * accept a std::exception, test at run time whether it carries a Python error, and use its what()
 * text when it does not.
 */
#include "common/py_errors.hpp"

#include <iostream>

namespace py = pybind11;

namespace plexora {
namespace {

// An error raised from C++ code has no traceback object.
py::object orNone(const py::handle& handle)
{
    return handle ? py::reinterpret_borrow<py::object>(handle) : py::object(py::none());
}

} // namespace

py::str formatTracebackText(const py::error_already_set& error)
{
    const py::object lines = py::module_::import("traceback").attr("format_exception")(
        orNone(error.type()), orNone(error.value()), orNone(error.trace()));
    // Joining on the Python side avoids a conversion to UTF-8, which formatTraceback adds for
    // callers that want a std::string.
    return py::str("").attr("join")(lines);
}

std::string formatTraceback(const py::error_already_set& error)
{
    return formatTracebackText(error).cast<std::string>();
}

void printTraceback(const std::exception& error) noexcept
{
    try {
        const auto* pyError = dynamic_cast<const py::error_already_set*>(&error);
        // Without a running interpreter even a Python error is reported through what(), because
        // the traceback module cannot be imported.
        if (pyError && Py_IsInitialized()) {
            py::gil_scoped_acquire gil;
            py::module_::import("traceback").attr("print_exception")(
                orNone(pyError->type()), orNone(pyError->value()), orNone(pyError->trace()));
            return;
        }
    } catch (...) {
        // Fall through to the message alone.
    }
    std::cerr << error.what() << '\n';
}

std::string errorText(const std::exception& error) noexcept
{
    try {
        const auto* pyError = dynamic_cast<const py::error_already_set*>(&error);
        if (pyError && Py_IsInitialized()) {
            py::gil_scoped_acquire gil;
            // Only the value's text is taken, without type name or traceback: ValueError("bad")
            // gives "bad".
            return py::str(pyError->value()).cast<std::string>();
        }
        return error.what();
    } catch (...) {
        return error.what();
    }
}

void raise(PyObject* type, const std::string& message)
{
    // The error must be set first, because error_already_set takes its content from the
    // interpreter's pending error when constructed.
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

void requireNone(const py::handle& value, const char* what)
{
    if (!value.is_none())
        throw py::type_error(std::string(what) + " are reached from C++; only None is accepted here");
}

} // namespace plexora
