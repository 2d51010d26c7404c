/*
 * Wraps Python's import so that a failed one is reported with the interpreter's path and Python's
 * own reason in the text.
 */
#include "support/py_import.hpp"

#include <string>

namespace py = pybind11;

namespace plexora {

py::module_ importRequired(const char* package, const char* neededBy)
{
    try {
        return py::module_::import(package);
    } catch (py::error_already_set& error) {
        // ModuleNotFoundError is a subclass and matches too, as does an installed package whose
        // own imports fail. Errors of another kind pass on unchanged.
        if (!error.matches(PyExc_ImportError))
            throw;
        const std::string interpreter = py::str(py::module_::import("sys").attr("executable"));
        throw py::import_error(std::string(neededBy) + " needs the Python package '" + package
                               + "', which this interpreter (" + interpreter + ") cannot import: "
                               + py::str(error.value()).cast<std::string>()
                               + ". Plexora is built for " PLEXORA_BUILD_PYTHON
                                 ", which has it: run it with that interpreter.");
    }
}

} // namespace plexora
