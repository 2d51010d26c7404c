#pragma once
// `ForwardingBody`: a Python callable with a signature of its own that hands every call on to a
// target callable. It binds the arguments by its signature (defaults applied), then calls the
// target with each ordinary parameter as a keyword under the target's own parameter name and the
// variadic ones spread. It stands in for the small `def` a node source would otherwise write as
// text and run: node class `function_body`s and extension API callables are both built this way.
// Instances take attributes (`__name__`, `__doc__`, ...), so a body can pass for a function.
// Needs the GIL.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <functional>
#include <vector>

namespace plexora::userblocks {

/// How one parameter of the body reaches the target.
enum class Passing {
    Keyword,        ///< `targetName=value`
    VarPositional,  ///< its tuple spread as positional arguments
    VarKeyword,     ///< its mapping spread as keyword arguments
};

struct PLEXORA_API ForwardedParameter {
    pybind11::str name;         ///< the parameter's name in the body's signature
    pybind11::str targetName;   ///< the keyword the target receives it under
    Passing passing = Passing::Keyword;
    bool omitWhenNone = false;  ///< left out of the call while its value is None
};

class PLEXORA_API ForwardingBody {
public:
    /// Gives the callable to call; asked once per call, after the arguments are bound.
    using TargetResolver = std::function<pybind11::object()>;

    ForwardingBody(pybind11::object signature, std::vector<ForwardedParameter> parameters, TargetResolver target);

    /// Binds as the signature says (its TypeError reaches the caller), resolves the target and
    /// calls it. A keyword given twice raises TypeError as a call would.
    pybind11::object call(pybind11::args args, pybind11::kwargs kwargs) const;

    pybind11::object signature() const { return m_signature; }

private:
    pybind11::object m_signature;
    std::vector<ForwardedParameter> m_parameters;
    TargetResolver m_target;
};

/// A body as a Python object (the type must be registered: import this module first).
PLEXORA_API pybind11::object makeForwardingBody(pybind11::object signature, std::vector<ForwardedParameter> parameters,
                                                ForwardingBody::TargetResolver target);

/// A body that calls `target` itself.
PLEXORA_API pybind11::object makeForwardingBody(pybind11::object signature, std::vector<ForwardedParameter> parameters,
                                                pybind11::object target);

/// Registers the body type in `module`.
void registerForwardingBody(pybind11::module_& module);

} // namespace plexora::userblocks
