#include "core/binder_settings/py_errors.hpp"

namespace py = pybind11;

namespace plexora::binder {
namespace {

// An error raised from C++ code has no traceback object.
py::object traceOf(const py::error_already_set& err)
{
    return err.trace() ? py::reinterpret_borrow<py::object>(err.trace()) : py::none();
}

} // namespace

std::string tracebackText(const py::error_already_set& err)
{
    py::object lines = py::module_::import("traceback").attr("format_exception")(err.type(), err.value(), traceOf(err));
    return py::str("").attr("join")(lines).cast<std::string>();
}

void printTraceback(const py::error_already_set& err)
{
    py::module_::import("traceback").attr("print_exception")(err.type(), err.value(), traceOf(err));
}

void requireText(py::handle value, const char* argName, bool noneAllowed)
{
    if (PyUnicode_Check(value.ptr()) || (noneAllowed && value.is_none()))
        return;
    const std::string typeName = py::str(py::type::handle_of(value).attr("__name__"));
    throw py::type_error(std::string(argName) + " must be " + (noneAllowed ? "str or None" : "str")
                         + ", not " + typeName);
}

} // namespace plexora::binder
