#pragma once
// The `function_body` of a wrapped function's node type: a Python callable whose signature is the
// generated parameter list (with the enumeration annotations the node turns into choice lists) and
// which forwards every call to the record's current `func_obj`. Built directly from the parameter
// list as a signed callable (support/signed_callable.hpp); no source text is written or run.
// Needs the GIL.

#include "core/library_binder/parameter_list.hpp"

#include <pybind11/pybind11.h>

#include <vector>

namespace plexora::binder {

class PLEXORA_BINDER_INTERNAL FunctionBody {
public:
    /// One forwarded parameter: its name in the signature and how it reaches the callable.
    struct Forward {
        pybind11::str sourceName;
        pybind11::str declaredName;
        PassMode mode;
        bool sentinel;
    };

    /// `metadata` is the record (its `func_obj` is read at every call); `signature` an
    /// inspect.Signature over the source names; `missingMessage`, when not empty, is the
    /// RuntimeError raised while the record has no callable.
    FunctionBody(pybind11::object metadata, pybind11::object signature, std::vector<Forward> forwards,
                 std::string missingMessage);

    /// Binds the arguments as the signature says, then calls the wrapped callable: positional
    /// parameters by position, the others by keyword under their declared names, sentinel
    /// parameters only when not None, variadic values spread.
    pybind11::object call(const pybind11::args& args, const pybind11::kwargs& kwargs) const;

    /// The Python callable of `body`: named after the function, `__module__` its module path,
    /// `__doc__` its docstring, `inspect.signature` the body's signature, `__annotations__` the
    /// given ones.
    static pybind11::object toPython(FunctionBody body, pybind11::dict annotations);

private:
    pybind11::object m_metadata;
    pybind11::object m_signature;
    std::vector<Forward> m_forwards;
    std::string m_missingMessage;
};

} // namespace plexora::binder
