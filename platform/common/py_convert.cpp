/*
 * Wraps small Python operations for C++ callers. The text helpers and literalEval acquire the GIL
 * themselves, while pyAttrOrNone and pyTruthy rely on the caller already holding it.
 */
#include "common/py_convert.hpp"

namespace py = pybind11;

namespace plexora {

std::string pyRepr(const py::handle& obj)
{
    py::gil_scoped_acquire gil;
    return py::repr(obj).cast<std::string>();
}

std::string pyStr(const py::handle& obj)
{
    py::gil_scoped_acquire gil;
    return py::str(obj).cast<std::string>();
}

std::string pyTypeName(const py::handle& obj)
{
    py::gil_scoped_acquire gil;
    return py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>();
}

py::object pyAttrOrNone(const py::handle& obj, const char* name)
{
    if (obj.is_none())
        return py::none();
    PyObject* member = PyObject_GetAttrString(obj.ptr(), name);
    // PyObject_GetAttrString returns a new reference, so it is taken over without another
    // increment.
    if (member)
        return py::reinterpret_steal<py::object>(member);
    if (!PyErr_ExceptionMatches(PyExc_AttributeError))
        throw py::error_already_set();
    // The AttributeError is still pending in the interpreter and would surface in a later,
    // unrelated Python call if left set.
    PyErr_Clear();
    return py::none();
}

bool pyTruthy(const py::handle& obj)
{
    const int result = PyObject_IsTrue(obj.ptr());
    // A negative result means that the object's own truth test raised; the throw picks up that
    // pending error.
    if (result < 0)
        throw py::error_already_set();
    return result == 1;
}

std::optional<py::object> literalEval(const std::string& text)
{
    py::gil_scoped_acquire gil;
    try {
        return py::module_::import("ast").attr("literal_eval")(text);
    } catch (py::error_already_set&) {
        return std::nullopt;
    }
}

} // namespace plexora
