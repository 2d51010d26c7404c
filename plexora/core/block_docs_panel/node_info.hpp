#pragma once
// What the information panel and the properties panel know about a node type: its display name,
// type string, call signature and own documentation. A "node class" here is a registered node
// type, the entry of the graph's node factory; types registered from a callable record also
// carry the callable, whose signature is read with Python's `inspect`.
//
// Node classes made in Python (the binder's, custom nodes, extension functions) are read by the
// Python face, which offers the same operations on the class objects themselves.
//
// GUI thread; the functions take the GIL themselves where they read Python objects. Nothing here
// keeps state.

#include "nodegraph/node_factory.hpp"

#include <QString>

#include <optional>

namespace nodegraph {
class NodeGraph;
}

namespace plexora::docs {

/// The record the panel renders.
struct NodeInfo {
    QString name;                       ///< display name (`NODE_NAME`, else the class name)
    QString type;                       ///< the type string, "" when unknown
    std::optional<QString> signature;   ///< e.g. "Blur(image, ksize=3)"; none without a callable
    std::optional<QString> docstring;   ///< own documentation, cleaned, at most 2000 characters
};

/// Longest docstring a record carries untruncated; longer ones keep 1997 characters and "...".
inline constexpr int kMaxDocChars = 2000;

/// The registered type of that type string in the graph's factory; null for no graph or an
/// unknown type.
const nodegraph::NodeFactory::Entry* resolveNodeClass(nodegraph::NodeGraph* graph, const QString& nodeType);

/// The type's own documentation cleaned of indentation (`inspect.cleandoc`), or none when it has
/// none or only white space.
std::optional<QString> ownDocstring(const nodegraph::NodeFactory::Entry& nodeClass);

/// The display name followed by the wrapped callable's signature without `self`/`cls`, as Python
/// renders it; none for a type that wraps no callable or whose signature cannot be read.
std::optional<QString> nodeSignature(const nodegraph::NodeFactory::Entry& nodeClass);

/// The record of a type; none for null.
std::optional<NodeInfo> nodeInfo(const nodegraph::NodeFactory::Entry* nodeClass);

/// The record as plain text for the properties panel's Info tab: the name, "Type: ...", then
/// "Signature:" and "Documentation:" blocks after empty lines, each only when present. None for
/// null or when nothing but white space would remain.
std::optional<QString> formatNodeInfoText(const nodegraph::NodeFactory::Entry* nodeClass);

/// The same text for a record.
std::optional<QString> formatNodeInfoText(const NodeInfo& info);

} // namespace plexora::docs
