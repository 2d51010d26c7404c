#pragma once
// Python functions with real signatures for C++ implementations.
//
// pybind11's built-in functions carry neither an inspectable signature nor `__annotations__`,
// and callers of the enumeration modules read both. definePythonFunction therefore compiles a
// small forwarding `def` (our own constant text, never outside input) whose parameters and
// annotations are given here, and whose body calls the C++ implementation.
//
// Header-only: shared by the enumeration table modules and the registry. Needs the GIL.

#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <initializer_list>
#include <string>

namespace plexora::choices {

/// One parameter of a generated function: its name and its annotation text.
struct PyParam {
    const char* name;
    const char* annotation;
};

/// Defines `name` in module `m` as a Python function with the given parameters (all required,
/// by position or keyword), the return annotation text (none when null) and documentation,
/// forwarding its arguments in order to `impl`. Its `__module__` is the module's name.
inline pybind11::object definePythonFunction(pybind11::module_& m, const char* name,
                                             std::initializer_list<PyParam> params,
                                             const char* returns, const char* doc,
                                             pybind11::cpp_function impl)
{
    namespace py = pybind11;
    std::string signature;
    std::string arguments;
    for (const PyParam& param : params) {
        if (!signature.empty()) {
            signature += ", ";
            arguments += ", ";
        }
        signature += std::string(param.name) + ": \"" + param.annotation + "\"";
        arguments += param.name;
    }
    std::string source = "def " + std::string(name) + "(" + signature + ")";
    if (returns)
        source += std::string(" -> \"") + returns + "\"";
    source += ":\n    return _impl(" + arguments + ")\n";

    py::dict scope;
    scope["__name__"] = m.attr("__name__");
    scope["__builtins__"] = py::module_::import("builtins");
    scope["_impl"] = impl;
    py::exec(py::str(source), scope);
    py::object function = scope[name];
    function.attr("__doc__") = py::str(doc);
    m.attr(name) = function;
    return function;
}

/// Raises TypeError naming `argument` unless `value` is text (str or a subclass of it).
inline void requireText(pybind11::handle value, const char* argument)
{
    if (!PyUnicode_Check(value.ptr()))
        throw pybind11::type_error(std::string(argument) + " must be str, not " + Py_TYPE(value.ptr())->tp_name);
}

} // namespace plexora::choices
