#include "support/signed_callable.hpp"

namespace py = pybind11;

namespace plexora {
namespace {

struct SignedCallable {
    py::object impl;
};

// Module-local: every extension that uses the helper registers its own copy of the type.
void registerType()
{
    if (py::detail::get_local_type_info(typeid(SignedCallable)))
        return;
    py::class_<SignedCallable>(py::handle(), "SignedCallable", py::module_local(), py::dynamic_attr())
        .def("__call__", [](const SignedCallable& self, py::args args, py::kwargs kwargs) {
            return self.impl(*args, **kwargs);
        });
}

py::dict annotationsOf(const py::object& signature)
{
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

py::object makeSignedCallable(py::object impl, const CallableFace& face)
{
    registerType();
    py::object callable = py::cast(SignedCallable{std::move(impl)});
    callable.attr("__name__") = face.name;
    callable.attr("__qualname__") = face.name;
    callable.attr("__module__") = face.module;
    callable.attr("__doc__") = face.doc;
    callable.attr("__signature__") = face.signature;
    callable.attr("__annotations__") = !face.annotations || face.annotations.is_none() ? annotationsOf(face.signature) : face.annotations;
    return callable;
}

} // namespace plexora
