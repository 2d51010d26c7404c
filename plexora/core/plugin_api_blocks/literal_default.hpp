#pragma once
// The value of a default expression from an extension's API stub, computed from its syntax tree
// without running it: only constants, tuples, lists, sets and dicts of them, unary plus and minus
// and bounded arithmetic (+ - * / // % ** on numbers, with integer results kept under 4096 bits,
// so `10**10**10` is refused rather than computed) are accepted. Names (other than None, True
// and False), attributes, subscripts, calls and everything else are refused. Needs the GIL.

#include <pybind11/pybind11.h>

#include <optional>

namespace plexora::pluginapi {

/// The value of the expression node, or nullopt when it is not of the accepted forms or its
/// arithmetic fails or exceeds the bounds.
std::optional<pybind11::object> literalDefault(pybind11::handle node);

} // namespace plexora::pluginapi
