#pragma once
// The `function_body` of a wrapped function's node type: a Python callable whose signature is the
// generated parameter list (with the enumeration annotations the node turns into choice lists) and
// which forwards every call to the record's current `func_obj`. Built directly from the parameter
// list; no source text is written or run. Needs the GIL.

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
    FunctionBody(pybind11::object metadata, pybind11::object signature, pybind11::dict annotations,
                 std::vector<Forward> forwards, std::string missingMessage);

    /// Binds the arguments as the signature says, then calls the wrapped callable: positional
    /// parameters by position, the others by keyword under their declared names, sentinel
    /// parameters only when not None, variadic values spread.
    pybind11::object call(pybind11::args args, pybind11::kwargs kwargs) const;

    pybind11::object signature() const { return m_signature; }
    pybind11::dict annotations() const { return m_annotations; }

private:
    pybind11::object m_metadata;
    pybind11::object m_signature;
    pybind11::dict m_annotations;
    std::vector<Forward> m_forwards;
    std::string m_missingMessage;
};

/// Registers the function body type in `module` (it must exist before bodies reach Python).
PLEXORA_BINDER_INTERNAL void registerFunctionBody(pybind11::module_& module);

} // namespace plexora::binder
