#include "core/library_binder/function_body.hpp"
#include "support/py_errors.hpp"
#include "support/signed_callable.hpp"

#include <utility>

namespace py = pybind11;

namespace plexora::binder {
namespace {

void putKeyword(py::dict& keywords, py::handle name, py::handle value, py::handle callable)
{
    if (keywords.contains(name))
        raise(PyExc_TypeError, py::str("{}() got multiple values for keyword argument '{}'")
                                   .format(py::getattr(callable, "__name__", py::str("function")), name)
                                   .cast<std::string>());
    keywords[name] = value;
}

} // namespace

FunctionBody::FunctionBody(py::object metadata, py::object signature, std::vector<Forward> forwards,
                           std::string missingMessage)
    : m_metadata(std::move(metadata))
    , m_signature(std::move(signature))
    , m_forwards(std::move(forwards))
    , m_missingMessage(std::move(missingMessage))
{
}

py::object FunctionBody::call(const py::args& args, const py::kwargs& kwargs) const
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

py::object FunctionBody::toPython(FunctionBody body, py::dict annotations)
{
    const py::object metadata = body.m_metadata;
    const py::object docstring = metadata.attr("docstring");
    const CallableFace face{py::str(metadata.attr("name")).cast<std::string>(),
                            py::str(metadata.attr("module_path")).cast<std::string>(),
                            PyUnicode_Check(docstring.ptr()) ? docstring.cast<std::string>() : std::string(),
                            body.m_signature, std::move(annotations)};
    auto forward = [body = std::move(body)](const py::args& args, const py::kwargs& kwargs) {
        return body.call(args, kwargs);
    };
    return makeSignedCallable(py::cpp_function(std::move(forward)), face);
}

} // namespace plexora::binder
