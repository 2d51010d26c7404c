#pragma once
// The Python form of a wrapped function's node type: a class made with `type()` (no source text)
// that carries the type's identity and its `function_body`, so that it can travel through Python
// (background loading, the settings manager, the window) and be registered as a CallableRecord.
// Needs the GIL.

#include "core/callableblock/callable_block.hpp"
#include "core/library_binder/function_metadata.hpp"
#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <optional>

namespace plexora::binder {

/// What a node class is made of.
struct PLEXORA_API NodeClassSpec {
    pybind11::str className;
    pybind11::str identifier;        ///< `__identifier__`
    pybind11::str nodeName;          ///< `NODE_NAME`
    pybind11::str info;              ///< the information text every node of the type shows
    pybind11::object functionBody;   ///< its signature defines the node's ports
    pybind11::object doc;            ///< `__doc__`, or None
    /// `__module__`: the module that makes the class (this module when not set).
    pybind11::str module = pybind11::str("orvane_ext_plexora.core.library_binder");
    /// The parameters `functionBody` forwards as None while nothing is set, because the library
    /// requires them (a tuple of parameter names).
    pybind11::tuple filledWithNone = pybind11::tuple();
    /// `former_port_names`: input names that earlier versions gave (str -> str); left unset when
    /// empty.
    pybind11::dict formerPortNames = {};
};

/// A new class: `__name__` the class name, `__identifier__`, `NODE_NAME`, `type_` (identifier +
/// "." + class name), `function_body` (a static member), `info_text`, `filled_with_none`, `__doc__`,
/// `__module__`, `former_port_names` when there are any, and the mark `recordFromNodeClass` looks for. The other node sources (custom nodes, extension APIs)
/// make their classes here too.
PLEXORA_API pybind11::object makeNodeClass(const NodeClassSpec& spec);

/// The node type a class made by `makeNodeClass` stands for, its own `__doc__` as description;
/// nullopt for any other object, a class with the same members or a subclass included
/// (makeNodeClass marks its classes).
PLEXORA_API std::optional<callable::CallableRecord> recordFromNodeClass(pybind11::handle nodeClass);

} // namespace plexora::binder
