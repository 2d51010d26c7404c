#pragma once
// The enumeration modules' functions: Python callables with real signatures (support's signed
// callables) whose arguments are bound as a `def` binds them, then passed in order to the C++
// implementation.
//
// Header-only: shared by the enumeration table modules and the registry. Needs the GIL.

#include "support/signed_callable.hpp"

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace plexora::choices {

/// One parameter of a generated function: its name and its annotation text.
using PyParam = TextParameter;

/// Defines `name` in module `m` as a Python function with the given parameters (all required,
/// by position or keyword), the return annotation text (none when null) and documentation,
/// forwarding its arguments in order to `impl`. Its `__module__` is the module's name.
inline pybind11::object definePythonFunction(pybind11::module_& m, const char* name,
                                             std::initializer_list<PyParam> params,
                                             const char* returns, const char* doc,
                                             pybind11::cpp_function impl)
{
    namespace py = pybind11;
    const py::object signature = textSignature(params, returns);
    auto bindThenCall = [signature, target = py::object(std::move(impl))](const py::args& args,
                                                                          const py::kwargs& kwargs) {
        const py::object bound = signature.attr("bind")(*args, **kwargs);
        return target(*bound.attr("args"));
    };
    py::object function = makeSignedCallable(
        py::cpp_function(bindThenCall),
        {name, m.attr("__name__").cast<std::string>(), doc, signature, py::none()});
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
