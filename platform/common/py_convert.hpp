#pragma once
// The Python text forms the system relies on, taken from Python itself (never imitated).
// All functions take the GIL themselves and need a running interpreter.

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace plexora {

/// `repr(obj)` as UTF-8.
std::string pyRepr(const pybind11::handle& obj);

/// `str(obj)` as UTF-8.
std::string pyStr(const pybind11::handle& obj);

/// `type(obj).__name__` as UTF-8.
std::string pyTypeName(const pybind11::handle& obj);

/// `getattr(obj, name, None)`: None for a missing member or a None object; any error other than
/// AttributeError propagates. Needs the GIL.
pybind11::object pyAttrOrNone(const pybind11::handle& obj, const char* name);

/// Python's truth value of `obj` (`bool(obj)`); raises what Python raises.
bool pyTruthy(const pybind11::handle& obj);

/// `ast.literal_eval(text)`; std::nullopt when Python rejects the text (any exception).
std::optional<pybind11::object> literalEval(const std::string& text);

} // namespace plexora
