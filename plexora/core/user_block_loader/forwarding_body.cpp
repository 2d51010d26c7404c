/*
 * Binds each call to the stored signature, then walks the parameter descriptions in order to
 * rebuild the arguments as a positional list and a keyword dictionary for the target. Each
 * described name must exist in the signature, because it is looked up among the bound arguments.
 * The makeForwardingBody overloads wrap the object for Python, which works only once
 * registerForwardingBody has run.
 */
#include "core/user_block_loader/forwarding_body.hpp"

#include "core/user_block_loader/python_tools.hpp"

#include <utility>

namespace py = pybind11;

namespace plexora::userblocks {
namespace {

// Plain assignment would silently replace an earlier value, so duplicates are refused first. The
// target serves only to name the function in the message.
void putKeyword(py::dict& keywords, py::handle name, py::handle value, py::handle target)
{
    if (keywords.contains(name))
        raise(PyExc_TypeError, py::str("{}() got multiple values for keyword argument '{}'")
                                   .format(py::getattr(target, "__name__", py::str("function")), name)
                                   .cast<std::string>());
    keywords[name] = value;
}

} // namespace

ForwardingBody::ForwardingBody(py::object signature, std::vector<ForwardedParameter> parameters, TargetResolver target)
    : m_signature(std::move(signature))
    , m_parameters(std::move(parameters))
    , m_target(std::move(target))
{
}

py::object ForwardingBody::call(py::args args, py::kwargs kwargs) const
{
    py::object bound = m_signature.attr("bind")(*args, **kwargs);
    // Fills in parameters the caller left out, including an empty tuple or mapping for variadic
    // ones; without it the lookups below would fail for them.
    bound.attr("apply_defaults")();
    const py::dict arguments = bound.attr("arguments");
    const py::object target = m_target();

    py::list positional;
    py::dict keywords;
    for (const ForwardedParameter& parameter : m_parameters) {
        const py::object value = arguments[parameter.name];
        // Leaving the keyword out lets the target's own default apply.
        if (parameter.omitWhenNone && value.is_none())
            continue;
        switch (parameter.passing) {
        case Passing::Keyword:
            putKeyword(keywords, parameter.targetName, value, target);
            break;
        case Passing::VarPositional:
            for (py::handle item : value)
                positional.append(item);
            break;
        case Passing::VarKeyword:
            // These names can clash with ordinary parameters: if x_param is forwarded as x, an
            // extra keyword x raises TypeError here.
            for (auto [name, item] : py::reinterpret_borrow<py::dict>(value))
                putKeyword(keywords, name, item, target);
            break;
        }
    }
    return target(*py::tuple(positional), **keywords);
}

py::object makeForwardingBody(py::object signature, std::vector<ForwardedParameter> parameters,
                              ForwardingBody::TargetResolver target)
{
    return py::cast(ForwardingBody(std::move(signature), std::move(parameters), std::move(target)));
}

py::object makeForwardingBody(py::object signature, std::vector<ForwardedParameter> parameters, py::object target)
{
    // Shared so that copies of the resolver never touch the reference count without the GIL.
    auto held = std::shared_ptr<py::object>(new py::object(std::move(target)), [](py::object* doomed) {
        // Once the interpreter has shut down, the reference is deliberately left unreleased, as
        // neither the GIL nor the count may be touched.
        if (Py_IsInitialized()) {
            py::gil_scoped_acquire gil;
            delete doomed;
        }
    });
    return makeForwardingBody(std::move(signature), std::move(parameters), [held]() { return *held; });
}

void registerForwardingBody(py::module_& module)
{
    py::class_<ForwardingBody>(module, "_ForwardingBody", py::dynamic_attr())
        .def("__call__", &ForwardingBody::call)
        .def_property_readonly("__signature__", &ForwardingBody::signature);
}

} // namespace plexora::userblocks
