/*
 * Wraps a record in a Python callable that keeps a snapshot of its descriptive fields but looks up
 * the target late. Replacing `func_obj` on the record therefore redirects bodies already built,
 * while a later change of name or docstring doesn't show.
 */
#include "core/library_binder/function_body.hpp"

#include "support/py_errors.hpp"

#include <utility>

namespace py = pybind11;

namespace plexora::binder {

py::object makeFunctionBody(py::object metadata, py::object signature, std::vector<ForwardedParameter> forwards,
                            std::string missingMessage, py::dict annotations)
{
    const py::object docstring = metadata.attr("docstring");
    const CallableFace face{py::str(metadata.attr("name")).cast<std::string>(),
                            py::str(metadata.attr("module_path")).cast<std::string>(),
                            PyUnicode_Check(docstring.ptr()) ? docstring.cast<std::string>() : std::string(),
                            std::move(signature), std::move(annotations)};
    // Must follow the construction of `face`, because `metadata` is moved from here. With an empty
    // `missingMessage`, None is returned instead.
    auto currentCallable = [metadata = std::move(metadata), missingMessage = std::move(missingMessage)]() {
        py::object callable = metadata.attr("func_obj");
        if (callable.is_none() && !missingMessage.empty())
            raise(PyExc_RuntimeError, missingMessage);
        return callable;
    };
    return makeForwardingCallable(face, std::move(forwards), std::move(currentCallable));
}

} // namespace plexora::binder
