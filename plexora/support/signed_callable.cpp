/*
 * Wraps an implementation in an object whose attributes answer introspection. For a forwarding
 * callable, the signature, parameter list and target resolver are packed into a function that
 * becomes such an implementation. Each call is bound by the signature, then the target is
 * resolved, and the bound values are sorted into a positional list and a keyword dictionary for a
 * single call. Signature and parameter list must agree in their names, because the values are
 * looked up by name.
 */
#include "support/signed_callable.hpp"

#include "support/py_errors.hpp"

#include <utility>

namespace py = pybind11;

namespace plexora {
namespace {

struct SignedCallable {
    py::object impl;
};

// Module-local: every extension that uses the helper registers its own copy of the type.
void registerType()
{
    // pybind11 refuses to register a type twice in one module, and makeSignedCallable comes here
    // on every call.
    if (py::detail::get_local_type_info(typeid(SignedCallable)))
        return;
    // The null scope keeps the class out of any module's namespace. dynamic_attr gives each
    // instance the dictionary that makeSignedCallable writes its attributes into.
    py::class_<SignedCallable>(py::handle(), "SignedCallable", py::module_local(), py::dynamic_attr())
        .def("__call__", [](const SignedCallable& self, py::args args, py::kwargs kwargs) {
            return self.impl(*args, **kwargs);
        });
}

// A clash can arise when one parameter is passed on as "size" and the caller's extra keywords also
// hold "size"; plain assignment would silently keep the later value.
void putKeyword(py::dict& keywords, py::handle name, py::handle value, py::handle target)
{
    if (keywords.contains(name))
        raise(PyExc_TypeError, py::str("{}() got multiple values for keyword argument '{}'")
                                   .format(py::getattr(target, "__name__", py::str("function")), name)
                                   .cast<std::string>());
    keywords[name] = value;
}

py::object forwardCall(const py::object& signature, const std::vector<ForwardedParameter>& parameters,
                       const TargetResolver& resolveTarget, const py::args& args, const py::kwargs& kwargs)
{
    py::object bound = signature.attr("bind")(*args, **kwargs);
    // Also fills in an empty tuple for `*args` and an empty dictionary for `**kwargs`, so the
    // lookups below find an entry for each parameter of the signature.
    bound.attr("apply_defaults")();
    const py::dict arguments = bound.attr("arguments");
    const py::object target = resolveTarget();

    py::list positional;
    py::dict keywords;
    // Positional arguments left out while None are left out only from the end: one that is given
    // after them keeps its place, and they go as None before it.
    std::size_t pendingNone = 0;
    // With three omittable positional parameters, the values 1, None, 3 are passed as (1, None,
    // 3), because the 3 first flushes the pending None; 1, None, None are passed as (1).
    for (const ForwardedParameter& parameter : parameters) {
        const py::object value = arguments[parameter.name];
        if (parameter.omitWhenNone && value.is_none()) {
            pendingNone += parameter.passing == Passing::Positional ? 1 : 0;
            continue;
        }
        // An empty `*args` adds nothing whose place could shift, so it does not flush the pending
        // Nones; keywords do not depend on position and never do.
        if (parameter.passing == Passing::Positional
            || (parameter.passing == Passing::VarPositional && py::len(value) > 0))
            for (; pendingNone > 0; --pendingNone)
                positional.append(py::none());
        switch (parameter.passing) {
        case Passing::Positional:
            positional.append(value);
            break;
        case Passing::Keyword:
            putKeyword(keywords, parameter.targetName, value, target);
            break;
        case Passing::VarPositional:
            for (py::handle item : value)
                positional.append(item);
            break;
        case Passing::VarKeyword:
            for (auto [name, item] : py::reinterpret_borrow<py::dict>(value))
                putKeyword(keywords, name, item, target);
            break;
        }
    }
    return target(*py::tuple(positional), **keywords);
}

py::dict annotationsOf(const py::object& signature)
{
    // inspect uses this same marker for a missing parameter annotation and a missing return
    // annotation. None cannot serve as the test, since it is a valid annotation.
    const py::object empty = py::module_::import("inspect").attr("Signature").attr("empty");
    py::dict annotations;
    for (py::handle parameter : signature.attr("parameters").attr("values")()) {
        py::object annotation = parameter.attr("annotation");
        if (!annotation.is(empty))
            annotations[parameter.attr("name")] = annotation;
    }
    py::object returns = signature.attr("return_annotation");
    if (!returns.is(empty))
        annotations["return"] = returns;
    return annotations;
}

} // namespace

py::object textSignature(std::initializer_list<TextParameter> parameters, const char* returns)
{
    const py::module_ inspect = py::module_::import("inspect");
    const py::object parameterClass = inspect.attr("Parameter");
    py::list list;
    for (const TextParameter& parameter : parameters)
        list.append(parameterClass(parameter.name, parameterClass.attr("POSITIONAL_OR_KEYWORD"),
                                   py::arg("annotation") = parameter.annotation));
    const py::object returnAnnotation = returns ? py::object(py::str(returns)) : inspect.attr("Signature").attr("empty");
    return inspect.attr("Signature")(list, py::arg("return_annotation") = returnAnnotation);
}

py::object catchAllSignature()
{
    const py::module_ inspect = py::module_::import("inspect");
    const py::object kinds = inspect.attr("Parameter");
    return inspect.attr("Signature")(
        py::make_tuple(kinds("args", kinds.attr("VAR_POSITIONAL")), kinds("kwargs", kinds.attr("VAR_KEYWORD"))));
}

// The names must equal those in catchAllSignature, by which forwardCall finds the values.
std::vector<ForwardedParameter> catchAllParameters()
{
    return {{py::str("args"), py::str("args"), Passing::VarPositional},
            {py::str("kwargs"), py::str("kwargs"), Passing::VarKeyword}};
}

py::object makeSignedCallable(py::object impl, const CallableFace& face)
{
    registerType();
    py::object callable = py::cast(SignedCallable{std::move(impl)});
    callable.attr("__name__") = face.name;
    callable.attr("__qualname__") = face.name;
    callable.attr("__module__") = face.module;
    callable.attr("__doc__") = face.doc;
    callable.attr("__signature__") = face.signature;
    // An unset field is a null handle, which is_none does not recognise, so it is tested first.
    callable.attr("__annotations__") = !face.annotations || face.annotations.is_none() ? annotationsOf(face.signature) : face.annotations;
    return callable;
}

py::object makeForwardingCallable(const CallableFace& face, std::vector<ForwardedParameter> parameters,
                                  TargetResolver target)
{
    py::object signature = face.signature;
    // The lambda keeps its own signature, parameters and resolver, because it outlives this call
    // and perhaps the caller's face.
    auto forward = [signature, parameters = std::move(parameters), target = std::move(target)](
                       const py::args& args, const py::kwargs& kwargs) {
        return forwardCall(signature, parameters, target, args, kwargs);
    };
    return makeSignedCallable(py::cpp_function(std::move(forward)), face);
}

} // namespace plexora
