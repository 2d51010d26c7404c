#include "ui/canvas_window/window_support.hpp"

#include "support/gil.hpp"

#include <QCoreApplication>

#include <exception>
#include <iostream>

namespace py = pybind11;

namespace plexora::ui {

void processPendingEvents()
{
    if (pythonAvailable() && PyGILState_Check()) {
        py::gil_scoped_release release;
        QCoreApplication::processEvents();
        return;
    }
    QCoreApplication::processEvents();
}

std::string currentErrorText()
{
    try {
        throw;
    } catch (py::error_already_set& error) {
        py::gil_scoped_acquire gil;
        return py::str(error.value()).cast<std::string>();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

void printCurrentTraceback()
{
    try {
        throw;
    } catch (py::error_already_set& error) {
        py::gil_scoped_acquire gil;
        py::object trace = error.trace() ? py::reinterpret_borrow<py::object>(error.trace()) : py::object(py::none());
        py::module_::import("traceback").attr("print_exception")(error.type(), error.value(), trace);
    } catch (const std::exception& error) {
        std::cerr << "Traceback: " << error.what() << std::endl;
    } catch (...) {
        std::cerr << "Traceback: unknown error" << std::endl;
    }
}

std::string pyText(const py::handle& object)
{
    return py::str(object).cast<std::string>();
}

} // namespace plexora::ui
