/*
 * Checks arguments passed in from Python and raises TypeError when one has the wrong type.
 */
#include "core/binder_settings/py_errors.hpp"

namespace py = pybind11;

namespace plexora::binder {

void requireText(py::handle value, const char* argName, bool noneAllowed)
{
    if (PyUnicode_Check(value.ptr()) || (noneAllowed && value.is_none()))
        return;
    // Uses the bare class name, so passing 3 as `name` reads "name must be str, not int".
    const std::string typeName = py::str(py::type::handle_of(value).attr("__name__"));
    throw py::type_error(std::string(argName) + " must be " + (noneAllowed ? "str or None" : "str")
                         + ", not " + typeName);
}

} // namespace plexora::binder
