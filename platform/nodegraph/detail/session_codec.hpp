#pragma once
// Session data <-> nodes.
//
// A session is a JSON mapping:
//   "graph":       the canvas settings (layout direction, pipe style, grid, colours)
//   "nodes":       node id -> node record, in graph order (a list of records with "id" is read too)
//   "connections": [{"out": [node id, port name], "in": [node id, port name]}, ...]
// A node record holds the standard properties (but "id"), "custom" (custom properties in their
// order) and, for nodes that allow port deletion, "input_ports" / "output_ports" (lists of
// {"name", "multi_connection", "display_name", "locked"}). A placeholder node writes back the
// record it was read from (see placeholder_node.hpp).
//
// Decoding builds every node detached from any graph, so a damaged session is rejected before
// the graph is touched.

#include "nodegraph/base_node.hpp"
#include "nodegraph/property_value.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace nodegraph {

class NodeFactory;

/// Node records and the connections among `nodes` (in node order, output side first).
PropertyValue encodeNodes(const std::vector<BaseNode*>& nodes);
PropertyValue encodeConnections(const std::vector<BaseNode*>& nodes);

struct DecodedConnection {
    QString outId;
    QString outPort;
    QString inId;
    QString inPort;
};

struct DecodedSession {
    PropertyValue graph = PropertyValue::object();
    /// Nodes in session order, each carrying its stored id.
    std::vector<std::unique_ptr<BaseNode>> nodes;
    std::vector<DecodedConnection> connections;
};

/// Containers nested deeper than this make a session damaged: copying and writing values
/// recurses, and a file must not be able to exhaust the stack.
inline constexpr std::size_t kMaxSessionNesting = 1000;

/// True when lists and mappings in `value` nest more than `limit` levels (the value itself is
/// level 1). Walks without recursion.
bool nestingExceeds(const PropertyValue& value, std::size_t limit);

/// Raises SessionError for data of the wrong shape, nesting past kMaxSessionNesting, a node id
/// used twice and a pipe from a node to itself: everything that would make adding the nodes
/// fail halfway. A node whose type is not registered, or whose class fails to make it, becomes
/// a PlaceholderNode that keeps its record and has the ports its stored pipes name (with a
/// warning); pipes to node ids the session does not hold are skipped when adopting.
/// `nodeDecoded`, when given, is called after each node record is read (progress).
DecodedSession decodeSession(const PropertyValue& session, const NodeFactory& factory,
                             const std::function<void()>& nodeDecoded = {});

/// The number of node records in session data (0 when it holds none).
std::size_t storedNodeCount(const PropertyValue& session);

/// One node record as decodeSession reads it (a placeholder for a type that cannot be made);
/// raises SessionError for a damaged record.
std::unique_ptr<BaseNode> decodeNodeRecord(const QString& id, const PropertyValue& record, const NodeFactory& factory);

/// Parses session file text; raises SessionError naming `path` when it is not JSON.
PropertyValue parseSessionText(const QByteArray& text, const QString& path);

} // namespace nodegraph
