#pragma once
// Node types for callables, built at run time from a record: no class source is generated and no
// text is ever executed. A type's factory makes a CallableBlock for the record and then sets its
// information text.

#include "core/callableblock/callable_block.hpp"
#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>

#include "nodegraph/node_factory.hpp"

namespace plexora::callable {

/// "base.func.node" / "CallableBlock": the type of a plain CallableBlock, whose `function_body`
/// takes `*args, **kwargs`, is annotated "Any" and raises NotImplementedError("Subclasses must
/// implement this method."). Editors never offer it.
PLEXORA_API CallableRecord baseCallableRecord();

/// `create_from_function(func, node_name, identifier)`: class name `func.__name__.capitalize()`
/// + "Node", identifier `identifier` or "nodes.custom.func." + the name, display name
/// `node_name` or the name with "_" as blanks in title case (empty texts count as absent).
PLEXORA_API CallableRecord createFromFunction(pybind11::object func, std::optional<QString> nodeName = std::nullopt,
                                              std::optional<QString> identifier = std::nullopt);

/// Registers the record's node type with `factory` (type string identifier + "." + class name);
/// the type's description is the record's.
PLEXORA_API void registerCallableType(nodegraph::NodeFactory& factory, const CallableRecord& record);

/// The record a factory entry was registered from by registerCallableType; null for any other
/// entry. Valid while the entry is.
PLEXORA_API const CallableRecord* recordOfType(const nodegraph::NodeFactory::Entry& entry);

/// Makes a node for the record (with the GIL taken for the copy).
PLEXORA_API std::unique_ptr<CallableBlock> makeCallableBlock(const CallableRecord& record);

} // namespace plexora::callable
