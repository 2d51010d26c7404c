/*
 * Builds argument type errors and function records through Python's own inspect module, so
 * signatures and docstrings come out as Python code would see them.
 */
#include "core/user_block_loader/python_tools.hpp"

namespace py = pybind11;

namespace plexora::userblocks {

void requireType(bool check, const char* what, const char* expected, py::handle value)
{
    // A list given for custom_nodes_dir reads "custom_nodes_dir must be str, not list".
    if (!check)
        raise(PyExc_TypeError, std::string(what) + " must be " + expected + ", not "
                                   + py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
}

py::dict functionRecord(py::handle name, py::handle displayName, py::handle callable, py::handle className,
                        py::handle moduleName, bool isStatic)
{
    const py::module_ inspect = py::module_::import("inspect");
    // inspect.signature raises for callables it cannot describe. Nothing is caught here, so the
    // caller decides whether to give up just this record.
    const py::object signature = inspect.attr("signature")(callable);
    py::object docstring = inspect.attr("getdoc")(callable);
    py::dict record;
    record["name"] = name;
    record["display_name"] = displayName;
    record["callable"] = callable;
    record["signature"] = signature;
    record["class_name"] = className;
    record["module_name"] = moduleName;
    record["is_static"] = py::bool_(isStatic);
    record["docstring"] = docstring.is_none() ? py::str("") : docstring;
    return record;
}

} // namespace plexora::userblocks
