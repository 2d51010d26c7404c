#include "core/library_binder/function_body.hpp"

#include <utility>

namespace py = pybind11;

namespace plexora::binder {
namespace {

[[noreturn]] void raise(PyObject* type, const std::string& message)
{
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

void putKeyword(py::dict& keywords, py::handle name, py::handle value, py::handle callable)
{
    if (keywords.contains(name))
        raise(PyExc_TypeError, py::str("{}() got multiple values for keyword argument '{}'")
                                   .format(py::getattr(callable, "__name__", py::str("function")), name)
                                   .cast<std::string>());
    keywords[name] = value;
}

} // namespace

FunctionBody::FunctionBody(py::object metadata, py::object signature, py::dict annotations, std::vector<Forward> forwards,
                           std::string missingMessage)
    : m_metadata(std::move(metadata))
    , m_signature(std::move(signature))
    , m_annotations(std::move(annotations))
    , m_forwards(std::move(forwards))
    , m_missingMessage(std::move(missingMessage))
{
}

py::object FunctionBody::call(py::args args, py::kwargs kwargs) const
{
    py::object bound = m_signature.attr("bind")(*args, **kwargs);
    bound.attr("apply_defaults")();
    const py::dict arguments = bound.attr("arguments");
    const py::object callable = m_metadata.attr("func_obj");
    if (callable.is_none() && !m_missingMessage.empty())
        raise(PyExc_RuntimeError, m_missingMessage);

    py::list positional;
    py::dict keywords;
    for (const Forward& forward : m_forwards) {
        const py::object value = arguments[forward.sourceName];
        if (forward.sentinel && value.is_none())
            continue;
        switch (forward.mode) {
        case PassMode::Positional:
            positional.append(value);
            break;
        case PassMode::Keyword:
            putKeyword(keywords, forward.declaredName, value, callable);
            break;
        case PassMode::VarPositional:
            for (py::handle item : value)
                positional.append(item);
            break;
        case PassMode::VarKeyword:
            for (auto [name, item] : py::reinterpret_borrow<py::dict>(value))
                putKeyword(keywords, name, item, callable);
            break;
        }
    }
    return callable(*py::tuple(positional), **keywords);
}

void registerFunctionBody(py::module_& module)
{
    py::class_<FunctionBody>(module, "_FunctionBody")
        .def("__call__", &FunctionBody::call)
        .def_property_readonly("__signature__", &FunctionBody::signature)
        .def_property_readonly("__annotations__", &FunctionBody::annotations);
}

} // namespace plexora::binder
