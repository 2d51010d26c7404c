#pragma once
// Python callables with a real signature for C++ implementations. pybind11's built-in functions
// carry neither an inspectable signature nor `__annotations__`, and the system's callers read
// both (enumeration lookups, wrapped library functions whose signature defines a node's ports).
// A signed callable forwards every call, unchanged, to its implementation and shows the given
// signature to `inspect`; a forwarding callable first binds the call by that signature and hands
// each parameter on to its target as a small written-out wrapper `def` would. No source text is
// built or run. Needs the GIL.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace plexora {

/// What a signed callable shows to introspection. (Hidden like the pybind11 types it holds; each
/// extension builds its own.)
struct PLEXORA_INTERNAL CallableFace {
    std::string name;               ///< `__name__` and `__qualname__`
    std::string module;             ///< `__module__`
    std::string doc;                ///< `__doc__`
    pybind11::object signature;     ///< an inspect.Signature, what `inspect.signature` reports
    pybind11::object annotations;   ///< `__annotations__`; unset or None takes the signature's
};

/// One parameter of a text-annotated signature.
struct TextParameter {
    const char* name;
    const char* annotation;
};

/// An inspect.Signature of positional-or-keyword parameters without defaults, annotated with
/// the given texts, and the return annotation text (none when null).
pybind11::object textSignature(std::initializer_list<TextParameter> parameters, const char* returns);

/// A callable that forwards each call to `impl` (which checks its own arguments) and shows `face`.
/// Its `__annotations__` map parameter names to their annotations and "return" to the return
/// annotation, as a function's do.
pybind11::object makeSignedCallable(pybind11::object impl, const CallableFace& face);

/// How one parameter of a forwarding callable reaches its target.
enum class Passing {
    Positional,     ///< by position
    Keyword,        ///< as `targetName=value`
    VarPositional,  ///< its tuple spread as positional arguments
    VarKeyword,     ///< its mapping spread as keyword arguments
};

struct PLEXORA_INTERNAL ForwardedParameter {
    pybind11::str name;         ///< the parameter's name in the signature
    pybind11::str targetName;   ///< the keyword the target receives it under (Keyword only)
    Passing passing = Passing::Keyword;
    /// Left out of the call while its value is None (a positional one only when no positional
    /// argument after it is given: then it goes as None, so the later ones keep their places).
    bool omitWhenNone = false;
};

/// Gives the callable a forwarding callable calls; asked once per call, after the arguments are
/// bound (so it may raise for a target that is not there).
using TargetResolver = std::function<pybind11::object()>;

/// The `(*args, **kwargs)` signature of a callable that takes any call, and the parameters that
/// hand such a call on unchanged (for a fallback that stands in for a callable it cannot show).
pybind11::object catchAllSignature();
std::vector<ForwardedParameter> catchAllParameters();

/// A signed callable showing `face` that binds each call by `face.signature` (its TypeError reaches
/// the caller; defaults applied), resolves the target and calls it with `parameters` passed in
/// their order as each says. A keyword given twice raises TypeError naming the target, as a call
/// would.
pybind11::object makeForwardingCallable(const CallableFace& face, std::vector<ForwardedParameter> parameters,
                                        TargetResolver target);

} // namespace plexora
