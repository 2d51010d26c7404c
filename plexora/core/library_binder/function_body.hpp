#pragma once
// The `function_body` of a wrapped function's node type: a Python callable whose signature is the
// generated parameter list (with the enumeration annotations the node turns into choice lists) and
// which forwards every call to the record's current `func_obj`. Built directly from the parameter
// list as a forwarding callable (support/signed_callable.hpp); no source text is written or run.
// Needs the GIL.

#include "support/signed_callable.hpp"

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace plexora::binder {

/// The body for `metadata` (the record; its `func_obj` is read at every call, after the arguments
/// are bound as `signature` says): positional parameters by position, the others by keyword under
/// their declared names, None-omitted ones only when not None, variadic values spread. Named after
/// the function, `__module__` its module path, `__doc__` its docstring, `__annotations__` the
/// given ones. `missingMessage`, when not empty, is the RuntimeError raised while the record has no
/// callable.
pybind11::object makeFunctionBody(pybind11::object metadata, pybind11::object signature,
                                  std::vector<ForwardedParameter> forwards, std::string missingMessage,
                                  pybind11::dict annotations);

} // namespace plexora::binder
