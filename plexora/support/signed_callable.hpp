#pragma once
// Python callables with a real signature for C++ implementations. pybind11's built-in functions
// carry neither an inspectable signature nor `__annotations__`, and the system's callers read
// both (enumeration lookups, wrapped library functions whose signature defines a node's ports).
// A signed callable forwards every call, unchanged, to its implementation and shows the given
// signature to `inspect`; no source text is built or run. Needs the GIL.

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <string>

namespace plexora {

/// What a signed callable shows to introspection. (Hidden like the pybind11 types it holds; each
/// extension builds its own.)
struct [[gnu::visibility("hidden")]] CallableFace {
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

} // namespace plexora
